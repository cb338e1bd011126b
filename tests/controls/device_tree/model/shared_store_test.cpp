/*
 * Checks CSharedStore against the real objects in /dev/shm: their names and raw bytes, what
 * several stores of one flag see of each other's writes, and what stays behind when a user closes
 * normally or is killed. The helpers on top build records under one common parent, find or count
 * objects by flag, and run work in a forked process whose exit status the parent collects. Inner
 * blocks end the life of their stores before the remaining objects are counted.
 */
#include "controls/device_tree/model/shared_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <fstream>

#include "controls/device_tree/model/tree_text.h"
#include "tests/controls/device_tree/model/device_lists.h"
#include "tests/support/files.h"

namespace {

// The parent is fixed, so two of these records with the same ID replace each other in an area,
// while different IDs become siblings.
TreeNodeRecord Record(const std::string& id, const std::string& name = "") {
    return MakeRecord(id, "parent", name, NODE_TYPE_CAMERA);
}

std::filesystem::path ObjectPath(const std::string& name) {
    return "/dev/shm/wendrel." + std::to_string(geteuid()) + "." + name;
}

// The flag must be followed by "." or "_", so a flag ending in "1" does not also count the objects
// of one ending in "12". The "." added to the name lets a flag at its very end match too.
size_t CountObjects(const std::string& flag) {
    return std::ranges::count_if(std::filesystem::directory_iterator("/dev/shm"), [&](const auto& entry) {
        const std::string name = entry.path().filename().string() + ".";
        return name.find(flag + ".") != name.npos || name.find(flag + "_") != name.npos;
    });
}

pid_t InAnotherProcess(const std::function<void()>& work) {
    const pid_t child = fork();
    if (child != 0) return child;
    work();
    // _exit runs no destructors, so the child's copies of the parent's stores are not closed.
    // Whatever the work itself created is already destroyed when it returns.
    _exit(0);
}

int StatusOf(pid_t child) {
    // A failed waitpid leaves -1, which cannot be mistaken for 0, the status of a child that ended
    // normally with exit code 0.
    int status = -1;
    waitpid(child, &status, 0);
    return status;
}

}  // namespace

TEST(SharedStore, LaysOutItsObjectsAsDocumented) {
    CSharedStore store(TestFlag());
    store.AddRecord(3, Record("first"));
    store.AddRecord(3, Record("second", "name"));

    const std::string directory = FileContent(ObjectPath("Sarnex" + TestFlag()));
    EXPECT_EQ(directory.size(), 10'000u);
    EXPECT_EQ(directory.substr(0, 8), std::string("\1\0\0\0\3\0\0\0", 8));
    const std::string area = FileContent(ObjectPath(TestFlag() + "_3"));
    EXPECT_EQ(area.size(), 3'000'000u);
    // Two records of 200 bytes give 400, or 0x190, after an 8 byte header. The second record
    // therefore starts at 8 + 200 = 208, which is also the number (0xD0) in its own last four
    // bytes. The explicit length 8 keeps the zero bytes in the expected string.
    EXPECT_EQ(area.substr(0, 8), std::string("\2\0\0\0\x90\1\0\0", 8));
    EXPECT_STREQ(&area[208], "second");
    EXPECT_STREQ(&area[208 + 48], "name");
    EXPECT_EQ(area.substr(208 + 192, 8), std::string("00\0\0\xD0\0\0\0", 8));
}

TEST(SharedStore, NamesEachAreaAfterTheFlagOfItsTime) {
    const std::string first = TestFlag() + "a", second = TestFlag() + "b";
    {
        auto store = CSharedStore::GetInstance(first);
        store->AddRecord(0, Record("A"));
        ASSERT_EQ(CSharedStore::GetInstance(second), store) << "one store, whose directory keeps the first name";
        store->AddRecord(1, Record("B"));
        EXPECT_TRUE(exists(ObjectPath(first + "_0")));
        EXPECT_TRUE(exists(ObjectPath(second + "_1")));
        EXPECT_FALSE(exists(ObjectPath(first + "_1")));

        // This store is opened with the first flag and still reaches area 1, whose object bears
        // the second one.
        CSharedStore other(first);  // as another process has it
        EXPECT_EQ(other.FindRecord(1, "B")->Id(), "B");
    }
    EXPECT_EQ(CountObjects(first) + CountObjects(second), 0u) << "the last user removes the areas of either name";
}

TEST(SharedStore, FindsACopyThatIsNotRemovedFirst) {
    CSharedStore store(TestFlag());
    // The parents must differ, or adding the second record would replace the first instead of
    // leaving two copies of "A".
    TreeNodeRecord removed = Record("A", "old"), kept = MakeRecord("A", "other parent", "new", NODE_TYPE_CAMERA);
    removed.ApplyState(NODE_STATUS_REMOVED);
    store.AddRecord(0, removed);
    store.AddRecord(0, kept);
    EXPECT_EQ(store.FindRecord(0, "A")->Name(), "new");
    // The update has to reach the copy that is not removed; had it changed the other one, "new"
    // would still be found as live.
    store.Update(0, "A", [](TreeNodeRecord& record) { record.ApplyState(NODE_STATUS_REMOVED); });
    EXPECT_TRUE(store.FindRecord(0, "A")->IsRemoved()) << "with none left, a removed one";
}

TEST(SharedStore, TakesNoMoreThanFits) {
    CSharedStore store(TestFlag());
    // An area of 3,000,000 bytes less its 8 byte header holds 14,999 whole records of 200 bytes.
    // Replacing "7" needs no new place, so it succeeds even in a full area.
    for (size_t i = 0; i < 14'999; ++i) ASSERT_TRUE(store.AddRecord(0, Record(std::to_string(i))));
    EXPECT_FALSE(store.AddRecord(0, Record("one more")));
    EXPECT_TRUE(store.AddRecord(0, Record("7", "renewed")));
    EXPECT_EQ(store.FindArea(0), 14'999u);
    EXPECT_EQ(store.FindRecord(0, "7")->Name(), "renewed") << "a record of the same ID and parent is replaced";
    EXPECT_FALSE(store.AddRecord(25, Record("x")));
    EXPECT_FALSE(store.AddRecord(-1, Record("x")));
}

TEST(SharedStore, NoticesThatAnotherUserRefilledAnArea) {
    CSharedStore reader(TestFlag()), writer(TestFlag());
    writer.AddRecord(0, Record("A", "old"));
    EXPECT_EQ(reader.FindRecord(0, "A")->Name(), "old");

    EXPECT_TRUE(writer.ClearArea(0));
    // A cleared area still exists with a count of 0, unlike an area that was never made, for which
    // FindArea gives no value and ClearArea returns false.
    EXPECT_EQ(writer.FindArea(0), 0u);
    // "B" now takes the place where the reader found "A" before, so a position remembered from the
    // first lookup would lead to the wrong record.
    writer.AddRecord(0, Record("B", "other"));
    writer.AddRecord(0, Record("A", "new"));
    EXPECT_EQ(reader.FindRecord(0, "A")->Name(), "new");
    EXPECT_FALSE(reader.ClearArea(1));
}

TEST(SharedStore, ProcessesAppendTogetherAndTheLastUserCleansUp) {
    const std::string flag = TestFlag();
    {
        CSharedStore store(flag);
        std::vector<pid_t> children;
        for (const std::string prefix : {"a", "b", "c"}) {
            children.push_back(InAnotherProcess([&] {
                // Each child opens a store of its own after the fork, while the parent's store
                // stays open and keeps the objects in use after the children have gone. The
                // prefixes keep the 3 * 1000 IDs distinct, so a total below 3000 means a lost
                // append.
                CSharedStore own(flag);
                for (int i = 0; i < 1000; ++i) own.AddRecord(0, Record(prefix + std::to_string(i)));
            }));
        }
        for (const pid_t child : children) EXPECT_EQ(StatusOf(child), 0);
        EXPECT_EQ(store.FindChildren(0, "parent").size(), 3000u);
        EXPECT_TRUE(store.FindRecord(0, "b999"));
        EXPECT_NE(CountObjects(flag), 0u);
    }
    EXPECT_EQ(CountObjects(flag), 0u);
}

TEST(SharedStore, StartsEmptyAfterACrash) {
    const std::string flag = TestFlag();
    StatusOf(InAnotherProcess([&] {
        CSharedStore store(flag);
        // The process dies with the lock held and no destructor run, so both the objects and the
        // taken lock are left for the next store to deal with.
        const CSharedStore::CLock lock(store);
        store.AddRecord(0, Record("stale"));
        raise(SIGKILL);
    }));
    ASSERT_NE(CountObjects(flag), 0u);

    CSharedStore store(flag);
    EXPECT_FALSE(store.FindArea(0));
    store.AddRecord(0, Record("fresh"));
    EXPECT_EQ(store.FindArea(0), 1u);
}

TEST(SharedStore, AnyFlagNamesAStoreOfItsOwn) {
    const std::string tail = TestFlag(), longFlag = std::string(5000, 'x');
    // The stores stay open together, so two flags that led to the same objects would show up as an
    // area 0 that already exists. The flags try a slash, its escaped spelling, and lengths beyond
    // what a file name can hold that differ in a late character.
    std::vector<std::unique_ptr<CSharedStore>> stores;
    for (const std::string& flag :
         {"../" + tail, "..%2F" + tail, "東/" + tail, longFlag + tail, longFlag + "y" + tail}) {
        CSharedStore& store = *stores.emplace_back(std::make_unique<CSharedStore>(flag));
        EXPECT_FALSE(store.FindArea(0));
        EXPECT_TRUE(store.AddRecord(0, Record("A")));
    }
}

TEST(SharedStore, RefusesAnObjectThatOthersMayWrite) {
    const auto planted = ObjectPath("Sarnex" + TestFlag());
    PutFile(planted, "");
    // The mode is set separately because the umask could take write bits away when the file is
    // created.
    chmod(planted.c_str(), 0666);
    EXPECT_FALSE(CSharedStore(TestFlag()).AddRecord(0, Record("A")));
    std::filesystem::remove(planted);
}

TEST(SharedStore, SurvivesScribbledMemory) {
    CSharedStore store(TestFlag());
    store.AddRecord(0, Record("A"));
    for (const auto& path : {ObjectPath("Sarnex" + TestFlag()), ObjectPath(TestFlag() + "_0")}) {
        // Opening for both reading and writing does not truncate the file, so the store's mapping
        // keeps its full size while its bytes change underneath.
        std::fstream(path, std::ios::in | std::ios::out) << std::string(std::filesystem::file_size(path), 'z');
    }
    // The count now reads as 0x7A7A7A7A and has to be held to MAX_RECORDS. With no terminating
    // zero left, the ID must end after 20 bytes and the name after 135, the lengths expected
    // below.
    EXPECT_EQ(store.FindArea(0), CSharedStore::MAX_RECORDS);
    EXPECT_EQ(store.FindRecord(0, std::string(20, 'z'))->Name(), std::string(135, 'z'));
    EXPECT_FALSE(store.AddRecord(1, Record("B")));
}
