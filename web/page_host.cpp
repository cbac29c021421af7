/*
 * Runs the effect module for the page: it renders frames, works the effect's configuration dialog
 * and passes settings blocks in and out. The constructor loads the module, then creates the
 * effect, a host window and the panel, and the rendering, panel and settings calls rely on that
 * having succeeded. A frame goes from runPass into framebuffer_ and from there through picture()
 * into RGBA bytes, with cleared_ recording whether the framebuffer already holds only background.
 * The on/off state, colour and model are read from the panel's controls, so the panel has to be
 * rebuilt when settings are loaded.
 */
#include "page_host.hpp"

#include "client/settings_file.hpp"
#include "module/config_panel.hpp"
#include "module/model_paths.hpp"
#include "module/settings_codec.hpp"
#include "win32_standin/standin.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace kwo_page {

// Either early return leaves effect_ empty and no panel open. The panel comes last because opening
// it needs both the effect and the host window.
PageHost::PageHost(const std::string& modulePath)
    : module_(std::make_unique<kwo_client::Module>(modulePath)) {
    // The page shows message boxes itself; the stand-in answers them.
    kwo_win32::setMessageBoxEcho(false);
    if (!module_->ok()) {
        return;
    }
    kwo_client::Effect effect = module_->newEffect();
    if (effect.instance() == nullptr) {
        return;
    }
    effect_ = std::make_unique<kwo_client::Effect>(std::move(effect));
    hostWindow_ = kwo_win32::createHostWindow();
    resize(width_, height_);
    reopenPanel();
}

// Teardown runs against the order of creation: the panel was opened by the effect inside the host
// window, and the effect runs the module's code, so the module goes last.
PageHost::~PageHost() {
    if (panel_ != nullptr) {
        DestroyWindow(panel_);
    }
    if (hostWindow_ != nullptr) {
        DestroyWindow(hostWindow_);
    }
    effect_.reset();
    module_.reset();
}

std::string PageHost::identifier() const {
    return module_->ok() ? module_->identifier() : "";
}

std::string PageHost::description() const {
    return module_->ok() ? module_->description() : "";
}

std::string PageHost::enableLabel() const {
    for (const kwo_win32::ControlInfo& control : kwo_win32::dialogControls(panel_)) {
        if (control.id == orx_module::kEnableCheckBoxId) {
            return control.text;
        }
    }
    return "";
}

// Sizes outside the limits are clamped, not refused. Both buffers are refilled, so a pointer taken
// from picture() earlier may no longer hold, and cleared_ drops because zeros need not be the
// background colour.
void PageHost::resize(int width, int height) {
    width_ = std::clamp(width, kMinWidth, kMaxWidth);
    height_ = std::clamp(height, kMinHeight, kMaxHeight);
    const std::size_t pixels = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    framebuffer_.assign(pixels, 0);
    picture_.assign(pixels * 4, 0);
    cleared_ = false;
}

// The result is the milliseconds spent in renderFrame alone; the fill before it is not counted.
double PageHost::runPass(std::uint32_t background) {
    const std::uint32_t clear = background & 0xFFFFFF;
    // The fill can be skipped only if picture() has already cleared the frame to this same colour.
    // Two passes with no picture() between them fill it again, so the second does not draw over
    // the first.
    if (!cleared_ || clear != background_) {
        std::fill(framebuffer_.begin(), framebuffer_.end(), clear);
    }
    background_ = clear;
    cleared_ = false;
    const auto start = std::chrono::steady_clock::now();
    effect_->renderFrame(framebuffer_.data(), width_, height_);
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// The effect gets no framebuffer, so the stored frame and cleared_ stay as they are and picture()
// is unaffected.
void PageHost::turnWithoutPicture() {
    effect_->renderFrame(nullptr, width_, height_);
}

// Pixels are 0x00RRGGBB words; the top byte is not alpha, so every pixel
// shows opaque. Each becomes one little-endian word of R, G, B, A bytes:
// whole words, so that the loop vectorises. Clearing each pixel as it is
// read costs the loop little, where a clear of its own before the next pass
// would go over the whole frame again.
const std::uint8_t* PageHost::picture() {
    std::uint8_t* const bytes = picture_.data();
    // No pass has run since the last conversion, so the bytes are still current. Converting again
    // would read the cleared framebuffer and replace the picture with plain background.
    if (cleared_) {
        return bytes;
    }
    std::uint32_t* const pixels = framebuffer_.data();
    const std::size_t count = framebuffer_.size();
    // A local copy, since the byte stores in the loop could otherwise change the member for all
    // the compiler knows.
    const std::uint32_t background = background_;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t pixel = pixels[i];
        // For example 0x00112233 becomes 0xFF332211, which lies in memory as 11 22 33 FF: red,
        // green, blue, opaque.
        const std::uint32_t word =
            ((pixel >> 16) & 0xFFu) | (pixel & 0xFF00u) | ((pixel & 0xFFu) << 16) | 0xFF000000u;
        std::memcpy(bytes + 4 * i, &word, sizeof word);
        pixels[i] = background;
    }
    cleared_ = true;
    return bytes;
}

bool PageHost::effectEnabled() const {
    return IsDlgButtonChecked(panel_, orx_module::kEnableCheckBoxId) == BST_CHECKED;
}

void PageHost::setEffectEnabled(bool on) {
    // A click flips the check box, so it is sent only when the state differs.
    if (effectEnabled() != on) {
        kwo_win32::clickButton(panel_, orx_module::kEnableCheckBoxId);
    }
}

// The swatch is one colour all over; its middle pixel tells it.
std::uint32_t PageHost::swatchColor() const {
    HWND swatch = GetDlgItem(panel_, orx_module::kColorSwatchId);
    const RECT size = kwo_win32::controlPixels(swatch);
    // Windows colours are 0x00BBGGRR, the page's 0x00RRGGBB, hence the swap here and in
    // chooseColor.
    return orx_module::swapRedBlue(
        kwo_win32::controlPixel(swatch, size.right / 2, size.bottom / 2));
}

void PageHost::chooseColor(std::uint32_t rgb) {
    // The answer must be in place before the click, which is what brings up the colour dialog. It
    // is withdrawn afterwards so that this colour does not answer a later one.
    kwo_win32::answerColorDialogs([rgb](CHOOSECOLORA& choice) {
        choice.rgbResult = orx_module::swapRedBlue(rgb & 0xFFFFFF);
        return TRUE;
    });
    kwo_win32::clickButton(panel_, orx_module::kColorSwatchId);
    kwo_win32::answerColorDialogs(nullptr);
}

std::vector<std::string> PageHost::modelList() const {
    return kwo_win32::listEntries(panel_, orx_module::kModelListId);
}

int PageHost::selectedModel() const {
    const LRESULT index = SendDlgItemMessageA(panel_, orx_module::kModelListId, CB_GETCURSEL, 0, 0);
    return index == CB_ERR ? -1 : static_cast<int>(index);
}

bool PageHost::chooseModel(int index) {
    return kwo_win32::chooseListEntry(panel_, orx_module::kModelListId, index) != 0;
}

void PageHost::reopenPanel() {
    if (panel_ != nullptr) {
        DestroyWindow(panel_);
    }
    panel_ = effect_->openConfigPanel(module_->handle(), hostWindow_);
    // swatchColor reads a painted pixel, so a new panel has to be painted before anyone asks it.
    kwo_win32::paintDialog(panel_);
}

Bytes PageHost::saveSettings() const {
    Bytes block(kwo_client::kSaveBufferSize, 0);
    const std::int32_t length = effect_->saveSettings(block.data());
    // A negative length gives an empty block, and one beyond the buffer is held to the buffer's
    // size.
    block.resize(static_cast<std::size_t>(std::clamp<std::int32_t>(
        length, 0, static_cast<std::int32_t>(kwo_client::kSaveBufferSize))));
    return block;
}

namespace {

std::uint32_t littleEndianWord(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::string hexText(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
    return text;
}

// The name's bytes behind the two words, without the one terminator a block
// may end in; a byte no file name has makes it no name.
std::string nameFault(const Bytes& block, std::string& name) {
    std::size_t end = block.size();
    // The test is > and not >=, because in a block without a name the last byte belongs to the
    // colour word and must stay. Only one terminator is dropped; a second zero falls under the
    // check for bytes below 0x20.
    if (end > orx_module::kSettingsFieldsSize && block[end - 1] == 0) {
        --end;
    }
    for (std::size_t at = orx_module::kSettingsFieldsSize; at < end; ++at) {
        if (block[at] < 0x20 || block[at] == 0x7F) {
            return "its model name holds the byte " + hexText(block[at], 2) + " at offset " +
                   std::to_string(at) + ", which no file name has";
        }
    }
    name.assign(block.begin() + orx_module::kSettingsFieldsSize,
                block.begin() + static_cast<long>(end));
    if (!name.empty() && !orx_module::isPlainFileName(name.c_str())) {
        return "its model name \"" + name + "\" is not the name of a file in the model folder";
    }
    return "";
}

} // namespace

// Returns the first fault found as text, or "" for a usable block. The length check comes first
// because the two words are read without further bounds checks.
std::string PageHost::settingsBlockFault(const Bytes& block) const {
    constexpr std::size_t kShortest = orx_module::kSettingsFieldsSize;
    constexpr std::size_t kLongest = orx_module::kSettingsFieldsSize + orx_module::kModelNameSize;
    if (block.size() < kShortest || block.size() > kLongest) {
        return "it is " + std::to_string(block.size()) + " bytes long, and a settings block is " +
               std::to_string(kShortest) + " to " + std::to_string(kLongest) +
               " (on or off, the colour, the model's name)";
    }
    const std::uint32_t enabled = littleEndianWord(block.data());
    if (enabled > 1) {
        return "it starts with " + hexText(enabled, 8) +
               ", where a settings block has 0 (off) or 1 (on)";
    }
    const std::uint32_t color = littleEndianWord(block.data() + orx_module::kSettingsWordSize);
    if ((color & 0xFF000000) != 0) {
        return "its colour " + hexText(color, 8) + " has its top byte set; a colour is 0x00RRGGBB";
    }
    std::string name;
    if (std::string fault = nameFault(block, name); !fault.empty()) {
        return fault;
    }
    const std::vector<std::string> models = modelList();
    // The list shows names in upper case, so "cube.asc" is looked up as "CUBE.ASC". An empty name
    // selects no model and passes.
    if (!name.empty() &&
        std::find(models.begin(), models.end(), kwo_win32::upperCaseText(name)) == models.end()) {
        return "it names " + name + ", which is not in the model list: open that model first";
    }
    return "";
}

void PageHost::loadSettings(const Bytes& block) {
    effect_->loadSettings(block.data(), static_cast<std::int32_t>(block.size()));
    // The getters read the panel's controls, not the effect, so the panel is opened anew once the
    // settings are in.
    reopenPanel();
}

std::vector<Notice> PageHost::takeMessageBoxes() {
    std::vector<Notice> notices;
    for (const kwo_win32::ShownMessageBox& box : kwo_win32::takeShownMessageBoxes()) {
        notices.push_back({box.caption, box.text});
    }
    return notices;
}

} // namespace kwo_page
