#include "lib/run.hpp"

#include <memory>

#include "lib/assembly.hpp"
#include "lib/command_bridge.hpp"
#include "lib/second_instance.hpp"
#include "lib/startup_frame.hpp"
#include "lib/tray.hpp"
#include "lib/window_events.hpp"
#include "platform/linux/pulse_sound_player.hpp"
#include "platform/linux/secret_credential_store.hpp"
#include "ringtone/ringtone.hpp"

namespace tavlo {

void run() {
  // run() never returns, so these live as long as the process and outlive every handler.
  platform::SecretCredentialStore credentials;
  ringtone::Ringtone ringtone(std::make_shared<platform::PulseSoundPlayer>("Tavlo"));

  Assembly assembly;
  assembly.make_platform = &framework::create_default_platform;
  assembly.build_context = &build_generated_context;
  assembly.assets = generated_asset_descriptor();
  assembly.http_client = framework::create_default_http_client();
  assembly.fetch_transport = framework::create_default_fetch_transport();
  assembly.system_opener = framework::create_default_system_opener();
  assembly.host_names = framework::create_default_host_name_encoder();
  assembly.notifier = framework::create_default_notifier();
  assembly.on_second_instance = &handle_second_instance;
  assembly.setup = &setup_tray;
  assembly.first_frame = startup_first_frame();
  // The stop never fails; a failure would change nothing for a window that is going away.
  assembly.on_window_event =
      window_event_listener([&ringtone] { (void)ringtone.set_incoming_ringtone(false); });
  assembly.on_command = make_command_handler(credentials, ringtone);
  run_with(std::move(assembly));
}

}  // namespace tavlo
