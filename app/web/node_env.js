// The node program sees the environment it was started with (SKIRMISH_CONTENT, HOME...),
// as the native one does; emscripten's own is a fixed stand-in.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  for (var name in process.env) ENV[name] = process.env[name];
});
