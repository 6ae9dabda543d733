// For the unit tests under node: the run's environment (TMPDIR, GTEST_*, the tests' own
// settings) is the program's, as on the desktop; emscripten gives a program a fixed one otherwise.
Module.preRun = (Module.preRun || []).concat(function () {
  Object.keys(process.env).forEach(function (name) { ENV[name] = process.env[name]; });
});
