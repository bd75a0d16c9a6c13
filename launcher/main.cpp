// netshort: the launcher. Command-line arguments are ignored.
#include "launcher/launcher.h"

int main() { return chain::run_launcher(); }
