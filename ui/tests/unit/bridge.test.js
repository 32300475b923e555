import { afterEach, describe, expect, it, vi } from 'vitest'
import { Channel, deliver, emit, invoke, isInLauncher, listen, unlisten } from '../../src/bridge.js'
import { installFakeNative, removeFakeNative } from '../support/fakeNative.js'

afterEach(() => removeFakeNative(window))

describe('invoke', () => {
  it('rejects outside the launcher with the fixed text', async () => {
    expect(isInLauncher()).toBe(false)
    expect(window.__QUORVEL_BRIDGE__.inLauncher).toBe(false)
    await expect(invoke('api_get_games')).rejects.toBe('Not running inside the launcher')
  })

  it('resolves with the value and rejects with the error text itself', async () => {
    const calls = installFakeNative(window, {
      api_get_games: () => [{ id: 7 }],
      api_logout: () => undefined,
      api_launch_game: () => Promise.reject('Spiel ist nicht installiert'),
    })
    expect(window.__QUORVEL_BRIDGE__.inLauncher).toBe(true)
    await expect(invoke('api_get_games')).resolves.toEqual([{ id: 7 }])
    await expect(invoke('api_logout')).resolves.toBeNull()
    await expect(invoke('api_launch_game', { gameId: 7 })).rejects.toBe('Spiel ist nicht installiert')
    expect(calls.map((c) => c.cmd)).toEqual(['api_get_games', 'api_logout', 'api_launch_game'])
    expect(calls[0].args).toEqual({})
    expect(calls[2].args).toEqual({ gameId: 7 })
  })

  it.each([
    ['not a text', { ok: true }],
    ['not JSON', 'ok'],
    ['no ok member', '{"value":1}'],
    ['an error that is not a text', '{"ok":false,"error":5}'],
  ])('turns a malformed reply (%s) into a rejection', async (_, reply) => {
    window.webkit = { messageHandlers: { quorvel: { postMessage: () => Promise.resolve(reply) } } }
    await expect(invoke('api_get_games')).rejects.toBe('Ungültige Antwort des Launchers')
  })

  it.each([
    ['an answer', '{"ok":true,"value":{"id":7}}', { resolves: { id: 7 } }],
    ['an answer without a value', '{"ok":true}', { resolves: null }],
    ['a command error', '{"ok":false,"error":"Spiel ist nicht installiert"}', { rejects: 'Spiel ist nicht installiert' }],
    ['a refusal of the message', 'Call refused: its message is larger than 16 MiB', { rejects: 'Call refused: its message is larger than 16 MiB' }],
    ['a text that only looks like JSON', '{"value":1}', { rejects: '{"value":1}' }],
  ])('reads a rejection that carries %s', async (_, text, outcome) => {
    window.webkit = { messageHandlers: { quorvel: { postMessage: () => Promise.reject(new Error(text)) } } }
    if ('resolves' in outcome) await expect(invoke('api_get_games')).resolves.toEqual(outcome.resolves)
    else await expect(invoke('api_get_games')).rejects.toBe(outcome.rejects)
  })

  it('turns a rejected reply into its text', async () => {
    window.webkit = {
      messageHandlers: { quorvel: { postMessage: () => Promise.reject(new Error('handler gone')) } },
    }
    await expect(invoke('api_get_games')).rejects.toBe('handler gone')
  })

  it('sends channels as references and leaves out undefined keys', async () => {
    const calls = installFakeNative(window, { api_install_version: () => null })
    const first = new Channel()
    const second = new Channel()
    await invoke('api_install_version', { gameId: 1, onProgress: second, skipped: undefined, kept: null })
    expect(second.id).toBe(first.id + 1)
    expect(calls[0].args).toEqual({ gameId: 1, onProgress: `__CHANNEL__:${second.id}`, kept: null })
  })
})

describe('channels', () => {
  it('delivers messages in order to the right channel and drops unknown or closed ones', () => {
    const seen = []
    const a = new Channel((m) => seen.push(['a', m]))
    const b = new Channel((m) => seen.push(['b', m]))
    deliver(b.id, { downloadedBytes: 1 })
    deliver(a.id, 'x')
    deliver(b.id, { downloadedBytes: 2 })
    deliver(9999, 'lost')
    b.close()
    deliver(b.id, 'after close')
    expect(seen).toEqual([
      ['b', { downloadedBytes: 1 }],
      ['a', 'x'],
      ['b', { downloadedBytes: 2 }],
    ])
  })

  it('keeps delivering after a handler throws', () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {})
    const seen = []
    const channel = new Channel((m) => {
      seen.push(m)
      if (m === 1) throw new Error('boom')
    })
    window.__QUORVEL_BRIDGE__.deliver(channel.id, 1)
    window.__QUORVEL_BRIDGE__.deliver(channel.id, 2)
    expect(seen).toEqual([1, 2])
    expect(errors).toHaveBeenCalledOnce()
    errors.mockRestore()
  })
})

describe('events', () => {
  it('calls listeners with the payload until they unlisten', async () => {
    const seen = []
    const handler = (e) => seen.push(e)
    const stop = await listen('quorvel://focus-changed', handler)
    const other = await listen('quorvel://close-requested', () => seen.push('close'))
    emit('quorvel://focus-changed', true)
    window.__QUORVEL_BRIDGE__.emit('quorvel://close-requested', null)
    stop()
    emit('quorvel://focus-changed', false)
    await listen('quorvel://focus-changed', handler)
    unlisten('quorvel://focus-changed', handler)
    emit('quorvel://focus-changed', false)
    other()
    emit('quorvel://close-requested', null)
    emit('quorvel://unknown', 1)
    expect(seen).toEqual([{ event: 'quorvel://focus-changed', payload: true }, 'close'])
  })

  it('tells the launcher when a page starts and stops listening', async () => {
    let next = 40
    const calls = installFakeNative(window, {
      'plugin:event|listen': () => ++next,
      'plugin:event|unlisten': () => null,
    })
    const handler = () => {}
    const stop = await listen('quorvel://close-requested', handler)
    await listen('quorvel://focus-changed', handler)
    stop()
    unlisten('quorvel://focus-changed', handler)
    await new Promise((resolve) => setTimeout(resolve, 0))
    expect(calls).toEqual([
      { cmd: 'plugin:event|listen', args: { event: 'quorvel://close-requested' } },
      { cmd: 'plugin:event|listen', args: { event: 'quorvel://focus-changed' } },
      { cmd: 'plugin:event|unlisten', args: { event: 'quorvel://close-requested', eventId: 41 } },
      { cmd: 'plugin:event|unlisten', args: { event: 'quorvel://focus-changed', eventId: 42 } },
    ])
  })
})

it('exposes the protocol object on window, read-only', () => {
  expect(Object.keys(window.__QUORVEL_BRIDGE__).sort()).toEqual(
    ['Channel', 'deliver', 'emit', 'inLauncher', 'invoke', 'listen', 'unlisten'].sort(),
  )
  // Nothing in the page may swap the launcher's entry points.
  expect(() => {
    window.__QUORVEL_BRIDGE__ = null
  }).toThrow(TypeError)
  expect(() => {
    window.__QUORVEL_BRIDGE__.deliver = () => {}
  }).toThrow(TypeError)
  expect(window.__QUORVEL_BRIDGE__.deliver).toBe(deliver)
})
