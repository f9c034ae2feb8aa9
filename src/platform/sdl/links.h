#pragma once
#include <memory>
#include "engine/services/services.h"

namespace engine {

/// In the browser links open in a new tab (no program can be started there).
class BrowserLinks : public LinkOpener {
protected:
    bool launch(const std::string& url) override;
};

/// The link opener this build uses: xdg-open on the desktop, a new tab in the browser.
std::unique_ptr<LinkOpener> make_link_opener();

}  // namespace engine
