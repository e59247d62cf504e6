// The launcher as a page, in sections: what the page was asked for, messages
// and reports, the checks before anything loads, loading the program and the
// archive, starting the show, and watching it play.
(function () {
'use strict';

// ---------------------------------------------------------------- what the page was asked for

var params = new URLSearchParams(location.search);
var at = params.get('at');             // the frames to draw, as seconds apart by commas
var start = params.get('start');       // the time to play from
var size = params.get('size');         // WxH of the canvas
var antialiasing = params.get('antialiasing');  // 0 or 4, as the page's own choice
var autostart = params.get('autostart') === '1' || at !== null;
var report = params.get('report');     // where a test hears of frames, the clock and errors
var opened = performance.now();

var canvas = document.getElementById('canvas');
var stage = document.getElementById('stage');
var message = document.getElementById('message');
var status = document.getElementById('status');
var button = document.getElementById('start');
if (antialiasing === '0' || antialiasing === '4') {
  document.getElementById('antialiasing').value = antialiasing;
}

// ---------------------------------------------------------------- messages and reports

function post(kind, body) {
  if (!report) {
    return;
  }
  fetch(report + '/' + kind, {method: 'POST', body: body}).catch(function () {});
}

var failed = false;
function showError(caption, text) {
  failed = true;
  message.textContent = '';
  var title = document.createElement('b');
  title.textContent = caption;
  message.appendChild(title);
  message.appendChild(document.createTextNode(text));
  message.style.display = 'block';
  button.disabled = true;
  status.textContent = '';
  post('error', caption + ': ' + text);
}

// ---------------------------------------------------------------- the checks before anything loads

function webgl2Problem() {
  var gl = document.createElement('canvas').getContext('webgl2');
  if (!gl) {
    return 'This browser has no WebGL 2, which the show is drawn with. A current Firefox, Chrome, Edge or ' +
           'Safari has it; the video on the release page shows the show without it.';
  }
  // The show's filters draw into floating-point targets.
  if (!gl.getExtension('EXT_color_buffer_float')) {
    return 'This browser\'s WebGL 2 cannot draw into floating-point targets (EXT_color_buffer_float), ' +
           'which the show\'s filters need. The video on the release page shows the show without it.';
  }
  return null;
}

window.addEventListener('error', function (event) {
  post('print', 'page error: ' + event.message);
});

canvas.addEventListener('webglcontextlost', function (event) {
  event.preventDefault();
  showError('The picture was lost', 'The browser took the graphics context away (the graphics driver was reset, ' +
            'or the page ran out of memory). Reload the page to play the show again.');
}, false);

var problem = webgl2Problem();
if (problem) {
  showError('The show cannot be drawn here', problem);
  return;
}

// ---------------------------------------------------------------- loading the program and the archive

var program = false, archive = null;

fetch('parvo.nfo').then(function (r) { return r.ok ? r.text() : ''; })
  .then(function (text) { document.getElementById('nfo').textContent = text; })
  .catch(function () {});

// The archive, read with its progress shown.
fetch('baseparvo.tv3').then(function (response) {
  if (!response.ok) {
    throw new Error('HTTP ' + response.status + ' ' + response.statusText);
  }
  var total = Number(response.headers.get('Content-Length')) || 0;
  var reader = response.body.getReader(), parts = [], received = 0;
  function pump() {
    return reader.read().then(function (chunk) {
      if (chunk.done) {
        var bytes = new Uint8Array(received), offset = 0;
        parts.forEach(function (p) { bytes.set(p, offset); offset += p.length; });
        return bytes;
      }
      parts.push(chunk.value);
      received += chunk.value.length;
      if (total) {
        status.textContent = 'Loading the show\'s data: ' + Math.round(100 * received / total) + ' %';
      }
      return pump();
    });
  }
  return pump();
}).then(function (bytes) {
  if (bytes.length === 0) {
    throw new Error('the file is empty');
  }
  archive = bytes;
  ready();
}).catch(function (error) {
  // Browsers fetch nothing for a page opened from a file, which is how a
  // downloaded folder is most often opened: say what to do instead.
  var hint = location.protocol === 'file:' ?
    ' Browsers load nothing for a page opened from a file: serve this folder from a web server ' +
    '(python3 -m http.server in it will do) and open the page from there.' : '';
  showError('The show\'s data could not be loaded', 'baseparvo.tv3: ' + error.message + '.' + hint);
});

window.Module = {
  canvas: canvas,
  noInitialRun: true,
  print: function (text) { console.log(text); post('print', text); },
  printErr: function (text) { console.warn(text); post('print', text); },
  onRuntimeInitialized: function () { program = true; ready(); },
  onAbort: function (what) { showError('The show stopped', String(what)); },
  parvoShowError: showError,
  parvoFrame: function (index, time, image) {
    if (index === 0) {
      post('first-frame', String(performance.now() - opened));
    }
    post('frame?index=' + index + '&time=' + time, image);
  },
  parvoChoices: {}
};

var script = document.createElement('script');
script.src = 'parvo.js';
script.onerror = function () { showError('The program could not be loaded', 'parvo.js could not be fetched.'); };
document.body.appendChild(script);

function ready() {
  if (failed || !program || !archive) {
    return;
  }
  status.textContent = 'Ready.';
  button.disabled = false;
  if (autostart) {
    begin();
  }
}

// ---------------------------------------------------------------- starting the show

function choices() {
  var fullscreen = document.getElementById('fullscreen').checked && !autostart;
  var width = 1280, height = 720;
  if (size && /^\d+x\d+$/.test(size)) {
    width = Number(size.split('x')[0]);
    height = Number(size.split('x')[1]);
  } else if (fullscreen) {
    width = Math.round(screen.width * (window.devicePixelRatio || 1));
    height = Math.round(screen.height * (window.devicePixelRatio || 1));
  }
  return {
    width: width, height: height, fullscreen: fullscreen,
    antialiasing: Number(document.getElementById('antialiasing').value),
    mute: document.getElementById('mute').checked
  };
}

var begun = false;
function begin() {
  if (begun || failed) {
    return;
  }
  begun = true;
  button.disabled = true;
  var chosen = choices();
  // Asked for inside the button's click, the only moment a page may.
  if (chosen.fullscreen && stage.requestFullscreen) {
    stage.requestFullscreen().catch(function () {});
  }
  Module.parvoChoices = chosen;
  Module.FS.writeFile('/baseparvo.tv3', archive);
  archive = null;
  var args = [];
  if (at !== null) {
    args.push('--at', at);
  } else if (start !== null) {
    args.push('--start', start);
  }
  status.textContent = 'Playing. Escape ends the show.';
  post('started', String(performance.now() - opened));
  watch();
  try {
    Module.callMain(args);
  } catch (error) {
    // The program's own errors come as messages; this is what the runtime throws.
    if (error !== 'unwind' && !(error && error.name === 'ExitStatus')) {
      showError('The show stopped', String(error && error.stack || error));
    }
  }
}

button.addEventListener('click', begin);

// ---------------------------------------------------------------- watching it play

// The show's clock, read at every animation frame: when it first moves the
// show has begun; a test hears of it once a second, with the frames a second.
function watch() {
  var shown = false, frames = 0, last = -1, since = performance.now();
  function tick() {
    if (failed) {
      return;
    }
    var time = Module._parvo_time();
    if (time !== last) {
      frames++;
      last = time;
    }
    if (!shown && time > 0) {
      shown = true;
      post('show-started?audible=' + Module._parvo_audible(), String(performance.now() - opened));
    }
    var now = performance.now();
    if (now - since >= 1000) {
      post('clock?time=' + time + '&fps=' + (1000 * frames / (now - since)).toFixed(2), '');
      frames = 0;
      since = now;
    }
    requestAnimationFrame(tick);
  }
  requestAnimationFrame(tick);
}
})();
