#include "GnomeShellDesktop.h"

#include <fstream>

namespace {

// A system bus that lets its clients own and call anything and starts nothing: GNOME Shell
// needs one to start, and must not reach the machine's own (logind, accounts).
// Its address is the session folder's, given on the command line.
constexpr const char* kSystemBusConfig = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow receive_sender="*"/>
    <allow receive_requested_reply="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

}  // namespace

bool CGnomeShellDesktop::Prepare() {
    const std::string config = Dir() + "/system-bus.conf";
    std::ofstream(config) << kSystemBusConfig;
    if (!SessionOwn(config))
        return false;
    if (!systemBus.Start(
            AsDesktopUser({"dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile",
                           "--print-address=1", "--address=unix:path=" + Dir() + "/system-bus"}),
            SessionEnvironment())) {
        return false;
    }
    return systemBus.ReadLine(30).has_value();
}

CProcess::Env CGnomeShellDesktop::CompositorEnvironment() const {
    return {{"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + Dir() + "/system-bus"}};
}

bool CGnomeShellDesktop::Ready(double timeoutSeconds) {
    return WaitForNames({"org.gnome.Shell"}, timeoutSeconds) && Ask({"gnome-leave-overview"});
}

bool CGnomeShellDesktop::Close(double& sent) {
    if (through == Through::XWayland) {
        // _NET_CLOSE_WINDOW, as GNOME's window list closes a window: mutter handles it as its
        // close button and sends WM_DELETE_WINDOW.
        const std::unique_ptr<CXClient> client = XWaylandClient();
        const Window window = client->Find("Newton fractal");
        sent = Seconds();
        return window != 0 && client->RequestClose(window);
    }
    // What Alt+F4 and the overview's close do, asked of GNOME Shell directly: in about half of
    // GNOME 50's starts mutter passed Alt+F4 from its remote-desktop service on to the program as
    // plain keys, and closed nothing. (The title bar's close button under libdecor is the
    // program's own drawing, which SDL answers; that path is not this one.)
    sent = Seconds();
    return Ask({"gnome-close"});
}
