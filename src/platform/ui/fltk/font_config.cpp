#include "platform/ui/fltk/font_config.h"

#include <fontconfig/fontconfig.h>

#include <system_error>
#include <thread>

namespace orvel::platform::ui::fltk {

namespace {

// Becomes fontconfig's current configuration when it loads whole. A failure
// leaves fontconfig without one, to load its own (with its fallback) later.
void load_font_config() {
  FcConfig* config = FcConfigCreate();
  if (!config) return;
  bool ok = FcConfigParseAndLoad(config, nullptr, FcTrue) != FcFalse;
  if (ok) {
    // A configuration without a cache folder is one that fontconfig's own
    // load repairs (with a warning): left to it.
    FcStrList* cache_dirs = FcConfigGetCacheDirs(config);
    ok = cache_dirs && FcStrListNext(cache_dirs) != nullptr;
    if (cache_dirs) FcStrListDone(cache_dirs);
  }
  ok = ok && FcConfigBuildFonts(config) && FcConfigSetCurrent(config);
  // Once current, the configuration stays for the whole run.
  if (!ok) FcConfigDestroy(config);
}

// The thread of the load; joined before the process ends.
class Loader {
 public:
  ~Loader() { wait(); }
  void start() {
    if (started_) return;
    started_ = true;
    try {
      thread_ = std::thread(load_font_config);
    } catch (const std::system_error&) {
      // No thread to be had: fontconfig loads at the first font instead.
    }
  }
  void wait() {
    if (thread_.joinable()) thread_.join();
  }
  bool started() const { return started_; }

 private:
  bool started_ = false;
  std::thread thread_;
};

Loader& loader() {
  static Loader the_loader;
  return the_loader;
}

}  // namespace

void start_font_config_load() { loader().start(); }

bool font_config_load_started() { return loader().started(); }

void wait_for_font_config() { loader().wait(); }

}  // namespace orvel::platform::ui::fltk
