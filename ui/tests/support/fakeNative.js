// A stand-in for the launcher's side of the bridge: the "quorvel" script message handler.
// Self-contained, so the browser tests can inject the same function into the page.

/**
 * Installs the handler on `win`. `handlers` maps a command name to a function
 * (args, win) -> value | Promise; a thrown or rejected string becomes the error text.
 * Every message is recorded in the returned list (and in win.__fakeNativeCalls).
 */
export function installFakeNative(win, handlers) {
  const calls = []
  win.__fakeNativeCalls = calls
  const quorvel = {
    postMessage(message) {
      calls.push(JSON.parse(JSON.stringify(message)))
      const handler = handlers[message.cmd]
      const answer = (value) => JSON.stringify({ ok: true, value: value === undefined ? null : value })
      const refuse = (error) =>
        JSON.stringify({ ok: false, error: typeof error === 'string' ? error : String(error?.message ?? error) })
      // As the launcher does: every answer is the text of the message's rejection.
      const reply = (text) => Promise.reject(new Error(text))
      if (!handler) return reply(refuse(`Command ${message.cmd} not found`))
      return Promise.resolve()
        .then(() => handler(message.args, win))
        .then(
          (value) => reply(answer(value)),
          (error) => reply(refuse(error)),
        )
    },
  }
  win.webkit = { messageHandlers: { quorvel } }
  return calls
}

export function removeFakeNative(win) {
  delete win.webkit
  delete win.__fakeNativeCalls
}

/** A promise that never settles: a command that is still running. */
export function pending() {
  return new Promise(() => {})
}

/** A command whose answers the test gives: each call waits in `calls` until resolved or rejected. */
export function held() {
  const calls = []
  const handler = (args) => new Promise((resolve, reject) => calls.push({ args, resolve, reject }))
  return { calls, handler }
}
