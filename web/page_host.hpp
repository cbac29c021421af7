// The host's part as the page plays it: one module, entered through its
// export, one effect instance driven only through the six slots of its
// table, the instance's configuration panel in a host window of the Win32
// stand-in, and the framebuffer handed to every pass. The same code runs in
// the browser and natively (the pass timer), so both time the same pass.
#pragma once

#include "client/effect_client.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kwo_page {

inline constexpr int kMinWidth = 320;
inline constexpr int kMaxWidth = 1920;
inline constexpr int kMinHeight = 200;
inline constexpr int kMaxHeight = 1080;

using Bytes = std::vector<std::uint8_t>;

struct Notice {
    std::string caption;
    std::string text;
};

class PageHost {
  public:
    // Loads the module file at modulePath and makes one instance of its
    // effect with its panel open; ok() tells whether all of it worked.
    explicit PageHost(const std::string& modulePath);
    ~PageHost();
    PageHost(const PageHost&) = delete;
    PageHost& operator=(const PageHost&) = delete;

    bool ok() const { return panel_ != nullptr; }
    std::string identifier() const;
    std::string description() const;
    // The text of the panel's on/off check box.
    std::string enableLabel() const;

    // The framebuffer's size, kept within 320 x 200 to 1920 x 1080.
    void resize(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }

    // One frame pass over a framebuffer cleared to `background` (0x00RRGGBB);
    // returns the time of the renderFrame call alone, in milliseconds.
    double runPass(std::uint32_t background);
    // A pass with no framebuffer: the model turns as in a drawn pass.
    void turnWithoutPicture();
    const std::vector<std::uint32_t>& framebuffer() const { return framebuffer_; }
    // The last pass's frame as opaque R, G, B, A bytes, the order a canvas
    // takes. The framebuffer is cleared to that pass's background as it is
    // read, so that a next pass over the same background finds it cleared:
    // after this, framebuffer() no longer holds the pass.
    const std::uint8_t* picture();

    // The panel, through its controls as a user works them.
    bool effectEnabled() const;
    void setEffectEnabled(bool on);
    // The colour the swatch is painted in, as 0x00RRGGBB.
    std::uint32_t swatchColor() const;
    // The colour dialog, answered with OK on `rgb`.
    void chooseColor(std::uint32_t rgb);
    std::vector<std::string> modelList() const;
    // The list's selection, -1 for none.
    int selectedModel() const;
    bool chooseModel(int index);
    // Opens the panel afresh, as after the model folder changed: the panel
    // reads the folder and the instance only when it is made.
    void reopenPanel();

    Bytes saveSettings() const;
    // Why `block` is not a settings block to hand to the instance, or "" when
    // it is one: the length and layout an instance writes (on or off, a colour
    // with its top byte clear, a plain file name), naming a model of the list
    // or none.
    std::string settingsBlockFault(const Bytes& block) const;
    // Restores a stored block, then opens the panel afresh to show it.
    void loadSettings(const Bytes& block);

    // The message boxes shown since the last call, oldest first.
    std::vector<Notice> takeMessageBoxes();

  private:
    std::unique_ptr<kwo_client::Module> module_;
    std::unique_ptr<kwo_client::Effect> effect_;
    HWND hostWindow_ = nullptr;
    HWND panel_ = nullptr;
    int width_ = 640;
    int height_ = 480;
    std::vector<std::uint32_t> framebuffer_;
    std::vector<std::uint8_t> picture_;
    std::uint32_t background_ = 0; // the last pass's
    // The framebuffer holds nothing but background_, and picture_ the last pass.
    bool cleared_ = false;
};

} // namespace kwo_page
