// Page side of the bridge to the launcher: one script message handler "quorvel" that
// answers every call with the JSON text of an envelope, channels for streamed messages,
// and events pushed by the launcher.

const NOT_IN_LAUNCHER = 'Not running inside the launcher'
const MALFORMED_REPLY = 'Ungültige Antwort des Launchers'

function nativeHandler() {
  return globalThis.window?.webkit?.messageHandlers?.quorvel
}

/** True when the page runs inside the launcher's web view. */
export function isInLauncher() {
  return Boolean(nativeHandler())
}

// Rejections carry the error text itself, so callers can compare it byte for byte.
function errorText(error) {
  if (typeof error === 'string') return error
  if (error instanceof Error) return error.message
  return String(error)
}

function parseEnvelope(text) {
  try {
    const envelope = typeof text === 'string' ? JSON.parse(text) : null
    return typeof envelope?.ok === 'boolean' ? envelope : null
  } catch {
    return null
  }
}

function openEnvelope(envelope) {
  if (envelope?.ok === true) return envelope.value ?? null
  if (envelope?.ok === false) throw typeof envelope.error === 'string' ? envelope.error : MALFORMED_REPLY
  throw MALFORMED_REPLY
}

// The launcher answers every call with the text of its message's rejection: the JSON of an
// envelope for a command's answer, a plain text when it refused the message itself (WebKit
// carries a text there without making a JavaScript value on the launcher's side, which a
// resolved reply would need). A resolved reply is read as an envelope too.
function decodeReply(reply) {
  return openEnvelope(parseEnvelope(reply))
}

function decodeRejection(error) {
  const text = errorText(error)
  const envelope = parseEnvelope(text)
  if (envelope) return openEnvelope(envelope)
  throw text
}

let nextChannelId = 1
const channels = new Map()

/** A channel the launcher streams messages on; pass it as an argument value. */
export class Channel {
  #id
  onmessage = null

  constructor(onmessage = null) {
    this.#id = nextChannelId++
    this.onmessage = onmessage
    channels.set(this.#id, this)
  }

  get id() {
    return this.#id
  }

  /** Stops delivery; later messages for this channel are dropped. */
  close() {
    channels.delete(this.#id)
  }

  toJSON() {
    return `__CHANNEL__:${this.#id}`
  }
}

/**
 * Invokes a launcher command. Resolves with the command's result, rejects with its
 * error text (a string).
 */
export function invoke(cmd, args = {}) {
  const handler = nativeHandler()
  if (!handler) return Promise.reject(NOT_IN_LAUNCHER)
  let message
  try {
    // The JSON round trip turns channels into their references and drops undefined keys,
    // so the launcher sees exactly what JSON can carry.
    message = { cmd, args: JSON.parse(JSON.stringify(args ?? {})) }
  } catch (error) {
    return Promise.reject(errorText(error))
  }
  let reply
  try {
    reply = handler.postMessage(message)
  } catch (error) {
    return Promise.reject(errorText(error))
  }
  return Promise.resolve(reply).then(decodeReply, decodeRejection)
}

/** Called by the launcher for each channel message, in order. */
export function deliver(id, message) {
  const channel = channels.get(Number(id))
  if (!channel || typeof channel.onmessage !== 'function') return
  try {
    channel.onmessage(message)
  } catch (error) {
    console.error('Channel handler failed:', error)
  }
}

const listeners = new Map()

/** Subscribes to a launcher event; resolves with the function that ends the subscription. */
export function listen(event, handler) {
  let set = listeners.get(event)
  if (!set) {
    set = new Set()
    listeners.set(event, set)
  }
  // Wrapped so that the same function may listen twice and each subscription ends alone.
  const entry = (payload) => handler({ event, payload })
  entry.handler = handler
  set.add(entry)
  // The launcher only routes an event to the page (instead of handling it itself, as with the
  // close request) while the page has told it that someone listens.
  const registered = isInLauncher()
    ? invoke('plugin:event|listen', { event }).catch(() => null)
    : Promise.resolve(null)
  entry.eventId = registered
  return registered.then(() => () => {
    set.delete(entry)
    forget(event, entry)
  })
}

function forget(event, entry) {
  entry.eventId.then((eventId) => {
    if (eventId != null) invoke('plugin:event|unlisten', { event, eventId }).catch(() => {})
  })
}

/** Ends every subscription of `handler` to `event`. */
export function unlisten(event, handler) {
  const set = listeners.get(event)
  if (!set) return
  for (const entry of [...set]) {
    if (entry.handler === handler) {
      set.delete(entry)
      forget(event, entry)
    }
  }
}

/** Called by the launcher to raise an event in the page. */
export function emit(event, payload = null) {
  const set = listeners.get(event)
  if (!set) return
  for (const entry of [...set]) {
    try {
      entry(payload)
    } catch (error) {
      console.error(`Handler of ${event} failed:`, error)
    }
  }
}

export const bridge = Object.freeze({
  invoke,
  Channel,
  listen,
  unlisten,
  deliver,
  emit,
  get inLauncher() {
    return isInLauncher()
  },
})

if (typeof window !== 'undefined') {
  // Not writable, so nothing in the page can swap the launcher's entry points.
  Object.defineProperty(window, '__QUORVEL_BRIDGE__', {
    value: bridge,
    writable: false,
    enumerable: false,
    configurable: true,
  })
}
