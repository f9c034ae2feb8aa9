#pragma once

namespace app {

/// Milliseconds since this process began: from the kernel's record of its start where there is
/// one (which counts loading the program too, rounded toward the longer side), else from the
/// first moment this program's code ran.
double ms_since_process_start();

/// The most memory this process has held resident so far, in MiB.
double peak_rss_mb();

}  // namespace app
