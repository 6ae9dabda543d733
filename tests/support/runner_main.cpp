// The game's program with the test fixture components added, for walkthroughs of fixture scenes.
#include "app/App.h"
#include "support/FixtureComponents.h"

int main(int argc, char** argv) { return cp::RunApp(argc, argv, [] { cp::test::RegisterFixtureComponents(); }); }
