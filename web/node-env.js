// The Node.js build is a command-line tool: it reads the caller's environment (where settings
// go, which content to load) as the desktop binary does, not the browser's made-up one.
Module["preRun"] = Module["preRun"] || [];
Module["preRun"].push(function () {
  ["HOME", "XDG_DATA_HOME", "NOVALINE_CONTENT"].forEach(function (name) {
    if (process.env[name] !== undefined) ENV[name] = process.env[name];
  });
});
