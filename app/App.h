#pragma once
// The lumapip executable: reads the command line and the settings, chooses the data
// folder and the backend, sets up the services, and runs the game or the console.

namespace app {

/// The whole program; returns the process exit status.
int runMain(int argc, char** argv);

}  // namespace app
