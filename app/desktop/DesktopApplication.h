#pragma once

// The desktop application's entry, in a module of its own so that the command line and the
// notes server never load Qt: `vuro` with no arguments opens the module and calls it.
extern "C" __attribute__((visibility("default"))) int vuro_desktop_main(int argc, char** argv);
