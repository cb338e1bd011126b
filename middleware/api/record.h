#pragma once

// What all records have in common. They are packed, so a number in one has no address worth taking:
// copy it. Their texts are GBK, except paths, which are UTF-8; a text may fill its field completely, so
// read it with its bound. A request (`IPI_...`) stays its caller's, and `{}` gives an empty one with its
// size field set.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

/// Characters in the ID of a camera, device, group, decoder or session.
inline constexpr size_t RAVO_ID_LEN = 20;
/// Characters in a local time, YYYYMMDDhhmmss.
inline constexpr size_t RAVO_TIME_LEN = 14;
/// Bytes in the name of a device.
inline constexpr size_t RAVO_NAME_LEN = 30;
/// Bytes in a path.
inline constexpr size_t RAVO_PATH_LEN = 255;
/// The size of a buffer that holds any answer of the platform.
inline constexpr size_t RAVO_ANSWER_BUFFER_SIZE = 65535;

/// An ID in a list, without terminator.
struct RAVO_ID {
    char szID[RAVO_ID_LEN];
};

/// A record that `Count()` entries of type `Entry` follow directly.
template <class Head>
concept ListHead = requires(const Head& head) {
    typename Head::Entry;
    head.Count();
};

/// The entries behind a list's head. The caller vouches that they are there.
template <ListHead Head>
auto Entries(Head& head) {
    using Entry = std::conditional_t<std::is_const_v<Head>, const typename Head::Entry, typename Head::Entry>;
    return std::span<Entry>(reinterpret_cast<Entry*>(&head + 1), head.Count());
}

/// The bytes of a head followed by its entries. The head's count must already be theirs.
template <ListHead Head>
std::vector<uint8_t> MakeList(const Head& head, std::span<const typename Head::Entry> entries) {
    std::vector<uint8_t> bytes(sizeof head + entries.size_bytes());
    std::memcpy(bytes.data(), &head, sizeof head);
    if (!entries.empty()) std::memcpy(bytes.data() + sizeof head, entries.data(), entries.size_bytes());
    return bytes;
}
