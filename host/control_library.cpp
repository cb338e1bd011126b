/*
 * Turns a ProgID into a library name, loads that library and takes the control class from its
 * entry function, provided that the class bears the same ProgID.
 */
#include "host/control_library.h"

#include <dlfcn.h>

#include <QRegularExpression>

namespace {

QString Normalised(QString progId) {
    static const QRegularExpression version(R"(\.\d+$)");
    return progId.remove(version).toLower();
}

}  // namespace

const CControlClass& LoadControlClass(const std::filesystem::path& folder, const QString& progId) {
    static const QStringList shipped{"pelmo", "korvane", "sarnex", "brisal", "ulbrey", "yarrin"};
    static const QRegularExpression form(R"(^([a-z0-9]+)\.[a-z0-9]+$)");
    const std::invalid_argument unknown("no control has the ProgID " + progId.toStdString());

    // "Abc.Thing.2" becomes "abc.thing", which captures "abc" and leads to libabc.so. The pattern
    // admits no slash, so the name cannot lead out of the folder.
    const QString name = form.match(Normalised(progId)).captured(1);
    const std::filesystem::path path = folder / ("lib" + name.toStdString() + ".so");
    // A shipped control goes on even without its file, so that dlopen fails and the error is
    // CLibraryError, not an unknown ProgID.
    if (!shipped.contains(name) && !exists(path)) throw unknown;

    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* entry = library ? dlsym(library, "WendrelControlClass") : nullptr;
    if (!entry) throw CLibraryError(std::string("cannot load the control library: ") + dlerror());

    const CControlClass& controlClass = reinterpret_cast<decltype(&WendrelControlClass)>(entry)();
    if (Normalised(ToScript(controlClass.progId).toString()) != Normalised(progId)) throw unknown;
    return controlClass;
}
