// Talks to the page a headless Chromium shows, through its DevTools protocol
// (Node's own WebSocket, --experimental-websocket): a screenshot for the
// tests' record of what the page looked like, or an expression evaluated in
// the page, for what a test cannot ask for by the page's address (such as
// the browser taking the graphics context away).
// Usage: node --experimental-websocket devtools.js DEVTOOLS_PORT screenshot OUT.png
//        node --experimental-websocket devtools.js DEVTOOLS_PORT evaluate EXPRESSION
'use strict';
const [port, verb, argument] = process.argv.slice(2);
const fs = require('fs');

async function call(method, params) {
  const targets = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
  const page = targets.find((t) => t.type === 'page');
  if (!page) {
    throw new Error('no page to talk to');
  }
  const socket = new WebSocket(page.webSocketDebuggerUrl);
  await new Promise((resolve, reject) => {
    socket.onopen = resolve;
    socket.onerror = () => reject(new Error('DevTools did not answer'));
  });
  try {
    return await new Promise((resolve, reject) => {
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
      socket.send(JSON.stringify({id: 1, method: method, params: params}));
    });
  } finally {
    socket.close();
  }
}

async function main() {
  if (verb === 'screenshot') {
    const reply = await call('Page.captureScreenshot', {format: 'png'});
    fs.writeFileSync(argument, Buffer.from(reply.data, 'base64'));
  } else if (verb === 'evaluate') {
    const reply = await call('Runtime.evaluate', {expression: argument, returnByValue: true});
    if (reply.exceptionDetails) {
      throw new Error('the page threw: ' + reply.exceptionDetails.text +
                      (reply.exceptionDetails.exception ? ' ' + reply.exceptionDetails.exception.description : ''));
    }
    console.log(JSON.stringify(reply.result.value));
  } else {
    throw new Error('usage: devtools.js DEVTOOLS_PORT screenshot OUT.png | evaluate EXPRESSION');
  }
}

main().catch((error) => {
  console.error('devtools.js: ' + error.message);
  process.exit(1);
});
