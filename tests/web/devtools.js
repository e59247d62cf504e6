// Takes a screenshot of the page a headless Chromium shows, through its
// DevTools protocol (Node's own WebSocket, --experimental-websocket): for the
// tests' record of what the page looked like.
// Usage: node --experimental-websocket screenshot.js DEVTOOLS_PORT OUT.png
'use strict';
const [port, out] = process.argv.slice(2);
const fs = require('fs');

async function main() {
  const targets = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
  const page = targets.find((t) => t.type === 'page');
  if (!page) {
    throw new Error('no page to look at');
  }
  const socket = new WebSocket(page.webSocketDebuggerUrl);
  await new Promise((resolve, reject) => {
    socket.onopen = resolve;
    socket.onerror = () => reject(new Error('DevTools did not answer'));
  });
  const reply = await new Promise((resolve, reject) => {
    socket.onmessage = (event) => {
      const message = JSON.parse(event.data);
      if (message.id === 1) {
        if (message.error) {
          reject(new Error(message.error.message));
        } else {
          resolve(message.result);
        }
      }
    };
    socket.send(JSON.stringify({id: 1, method: 'Page.captureScreenshot', params: {format: 'png'}}));
  });
  fs.writeFileSync(out, Buffer.from(reply.data, 'base64'));
  socket.close();
}

main().catch((error) => {
  console.error('screenshot.js: ' + error.message);
  process.exit(1);
});
