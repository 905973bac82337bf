#pragma once

namespace tavlo {

// The program's entry: assembles the desktop application and runs it. Never returns.
[[noreturn]] void run();

}  // namespace tavlo
