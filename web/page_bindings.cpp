// The page host as the page's script sees it. The module is linked into the
// page; the stand-in loads it by its file name, so the page names it as a
// file of the in-memory model folder, /models/3d.orx, and that folder is
// the one the effect lists and opens its models in.
#include "page_host.hpp"

#include "client/model_check.hpp"
#include "files/code_page.hpp"
#include "module/module_entry.hpp"
#include "module/settings_codec.hpp"
#include "win32_standin/linked_modules.hpp"
#include "win32_standin/standin.hpp"
#if defined(ORX_PAGE_GIF)
#include "client/gif_animation.hpp"
#endif

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cctype>
#include <stdexcept>
#include <vector>

namespace {

using emscripten::val;
using kwo_page::PageHost;

constexpr char kModulePath[] = "/models/3d.orx";

std::unique_ptr<PageHost> startPage() {
    kwo_win32::linkModule(
        "3d.orx", {{kwo_client::kExportName, reinterpret_cast<FARPROC>(&_KWO_ORX_RetrFunc)}});
    return std::make_unique<PageHost>(kModulePath);
}

// A view into the module's memory, good until the next call that may grow it.
val pictureView(PageHost& host) {
    const std::size_t bytes =
        static_cast<std::size_t>(host.width()) * static_cast<std::size_t>(host.height()) * 4;
    return val(emscripten::typed_memory_view(bytes, host.picture()));
}

val modelList(const PageHost& host) {
    val list = val::array();
    for (const std::string& name : host.modelList()) {
        list.call<void>("push", name);
    }
    return list;
}

// A copy the script owns: a view into the module's memory would not outlive
// the next call that grows it.
val saveSettings(const PageHost& host) {
    const kwo_page::Bytes block = host.saveSettings();
    return val(emscripten::typed_memory_view(block.size(), block.data())).call<val>("slice");
}

void loadSettings(PageHost& host, const val& bytes) {
    host.loadSettings(emscripten::convertJSArrayToNumberVector<std::uint8_t>(bytes));
}

std::string settingsBlockFault(const PageHost& host, const val& bytes) {
    return host.settingsBlockFault(emscripten::convertJSArrayToNumberVector<std::uint8_t>(bytes));
}

val takeMessageBoxes(PageHost& host) {
    val list = val::array();
    for (const kwo_page::Notice& notice : host.takeMessageBoxes()) {
        val entry = val::object();
        entry.set("caption", notice.caption);
        entry.set("text", notice.text);
        list.call<void>("push", entry);
    }
    return list;
}

// Where the effect's reader stops in a file it finds malformed, as kwo-host
// check gives it: {failure, stop}, or null when the file reads.
val readerStop(const std::string& path) {
    const kwo_client::ModelCheck check = kwo_client::checkModel(path);
    if (check.state != kwo_client::ModelState::malformed) {
        return val::null();
    }
    val result = val::object();
    result.set("failure", check.failure);
    result.set("stop", check.stop);
    return result;
}

// A settings block as the instance stores one, made by the codec: the page
// restores an instance from its address this way.
val settingsBlock(std::int32_t enabled, std::uint32_t color, const std::string& name) {
    std::vector<std::uint8_t> block(orx_module::kSettingsFieldsSize + name.size() + 1);
    const std::int32_t length = orx_module::writeSettingsBlock(block.data(), enabled, color, name);
    return val(emscripten::typed_memory_view(static_cast<std::size_t>(length), block.data()))
        .call<val>("slice");
}

// A block's fields as the codec reads them, the whole name however long:
// {enabled, color, name}, a word the block is too short for null.
val settingsFields(const val& bytes) {
    const std::vector<std::uint8_t> block =
        emscripten::convertJSArrayToNumberVector<std::uint8_t>(bytes);
    const auto length = static_cast<std::int32_t>(block.size());
    const orx_module::SettingsFields fields =
        orx_module::readSettingsBlock(block.data(), length, length);
    val result = val::object();
    result.set("enabled", fields.enabled ? val(*fields.enabled) : val::null());
    result.set("color", fields.color ? val(*fields.color) : val::null());
    result.set("name", std::string(fields.name));
    return result;
}

// A file name as the panel's list shows it, upper-cased by the stand-in.
std::string listName(std::string name) {
    return kwo_win32::upperCaseText(std::move(name));
}

// What the page says of an opened file whose name the host could not open,
// "" when it could; the page cannot tell the host's code page and takes
// Windows' usual one, as kwo-host check does on Linux.
std::string hostNameNotice(const std::string& name) {
    return kwo_files::unopenableNameWarning(name, kwo_files::kUsualCodePage);
}

#if defined(ORX_PAGE_GIF)
void addPass(kwo_client::GifAnimation& gif, const PageHost& host) {
    gif.addFrame(host.framebuffer().data());
}

// "" when the file is written, otherwise why not.
std::string writeGif(const kwo_client::GifAnimation& gif, const std::string& path, int delay) {
    try {
        gif.write(path, delay);
        return "";
    } catch (const std::runtime_error& error) {
        return error.what();
    }
}
#endif

} // namespace

#if defined(ORX_PAGE_GIF)
EMSCRIPTEN_BINDINGS(kwo_page_gif) {
    emscripten::class_<kwo_client::GifAnimation>("GifAnimation")
        .constructor<int, int>()
        .function("addPass", &addPass)
        .function("usesColorCube", &kwo_client::GifAnimation::usesColorCube);
    emscripten::function("writeGif", &writeGif);
}
#endif

EMSCRIPTEN_BINDINGS(kwo_page) {
    emscripten::class_<PageHost>("PageHost")
        .class_function("start", &startPage)
        .function("ok", &PageHost::ok)
        .function("identifier", &PageHost::identifier)
        .function("description", &PageHost::description)
        .function("enableLabel", &PageHost::enableLabel)
        .function("resize", &PageHost::resize)
        .function("width", &PageHost::width)
        .function("height", &PageHost::height)
        .function("runPass", &PageHost::runPass)
        .function("turnWithoutPicture", &PageHost::turnWithoutPicture)
        .function("pictureView", &pictureView)
        .function("effectEnabled", &PageHost::effectEnabled)
        .function("setEffectEnabled", &PageHost::setEffectEnabled)
        .function("swatchColor", &PageHost::swatchColor)
        .function("chooseColor", &PageHost::chooseColor)
        .function("modelList", &modelList)
        .function("selectedModel", &PageHost::selectedModel)
        .function("chooseModel", &PageHost::chooseModel)
        .function("reopenPanel", &PageHost::reopenPanel)
        .function("saveSettings", &saveSettings)
        .function("settingsBlockFault", &settingsBlockFault)
        .function("loadSettings", &loadSettings)
        .function("takeMessageBoxes", &takeMessageBoxes);
    emscripten::function("readerStop", &readerStop);
    emscripten::function("settingsBlock", &settingsBlock);
    emscripten::function("settingsFields", &settingsFields);
    emscripten::function("listName", &listName);
    emscripten::function("hostNameNotice", &hostNameNotice);
}
