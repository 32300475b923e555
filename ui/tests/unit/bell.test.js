import { flushPromises } from '@vue/test-utils'
import { describe, expect, it, vi } from 'vitest'
import NotificationBell from '../../src/components/NotificationBell.vue'
import { useScreens } from '../support/screens.js'

const entry = (id, read = false, extra = {}) => ({
  id, kind: 'NEWS_POST', gameId: 1, gameSlug: 'sternenfall', gameName: 'Sternenfall', text: `Meldung ${id}`,
  subjectId: null, subjectKey: 'post', count: 1, path: null, read, updatedAt: '2025-03-02T10:00:00Z', ...extra,
})

const screens = useScreens()
const commands = screens.commands
function mountBell(handlers) {
  return screens.mountScreen(NotificationBell, {
    api_count_unread_notifications: () => 0,
    api_get_notifications: () => ({ entries: [], unread: 0, page: 0, size: 20, total: 0 }),
    api_mark_notification_read: () => null,
    api_mark_notifications_read: () => null,
    app_website_url: () => 'https://quorvel.example',
    'plugin:opener|open_url': () => null,
    ...handlers,
  })
}
const button = (wrapper) => wrapper.find('.bell-button')
async function openPanel(wrapper) {
  await button(wrapper).trigger('click')
  await flushPromises()
}

describe('the bell', () => {
  it.each([
    [10, '9+', '10 neue Benachrichtigungen'],
    [9, '9', '9 neue Benachrichtigungen'],
    [1, '1', '1 neue Benachrichtigung'],
    [0, null, 'Nichts Neues'],
  ])('%d unread: badge %s, tooltip %s', async (count, badge, label) => {
    const wrapper = await mountBell({
      api_count_unread_notifications: () => count,
      api_get_notifications: () => ({ entries: [entry(1)], unread: count, page: 0, size: 20, total: 1 }),
    })
    expect(wrapper.find('.bell-badge').exists() ? wrapper.find('.bell-badge').text() : null).toBe(badge)
    expect(button(wrapper).attributes('title')).toBe(label)
    expect(button(wrapper).attributes('aria-label')).toBe(`Benachrichtigungen: ${label}`)
    await openPanel(wrapper)
    expect(wrapper.find('.bell-action').exists()).toBe(count > 0)
  })

  it('polls every 60 s and on focus; a failed count keeps the badge', async () => {
    vi.useFakeTimers()
    let answer = () => 3
    const wrapper = await mountBell({ api_count_unread_notifications: () => answer() })
    expect(commands('api_count_unread_notifications')).toHaveLength(1)
    answer = () => Promise.reject('weg')
    await vi.advanceTimersByTimeAsync(60000)
    expect(commands('api_count_unread_notifications')).toHaveLength(2)
    expect(wrapper.find('.bell-badge').text()).toBe('3')
    answer = () => 4
    window.__QUORVEL_BRIDGE__.emit('quorvel://focus-changed', true)
    await vi.advanceTimersByTimeAsync(0)
    expect(wrapper.find('.bell-badge').text()).toBe('4')
    wrapper.unmount()
    screens.mounted = []
    await vi.advanceTimersByTimeAsync(120000)
    expect(commands('api_count_unread_notifications')).toHaveLength(3)
  })
})

describe('the panel', () => {
  it.each([
    [35, 'Alle 35 auf der Website'],
    [12, 'Auf der Website ansehen'],
  ])('with %d in total the footer reads %s', async (total, footer) => {
    const entries = Array.from({ length: Math.min(total, 20) }, (_, i) => entry(i + 1, i > 2))
    const wrapper = await mountBell({ api_get_notifications: () => ({ entries, unread: 3, page: 0, size: 20, total }) })
    await openPanel(wrapper)
    expect(commands('api_get_notifications').map((c) => c.args)).toEqual([{ page: 0, size: 20 }])
    expect(wrapper.findAll('.bell-entry')).toHaveLength(Math.min(total, 20))
    expect(wrapper.find('.bell-footer').text()).toBe(footer)
    // The page's unread count replaces the polled one.
    expect(wrapper.find('.bell-badge').text()).toBe('3')
    expect(wrapper.findAll('.bell-entry.unread')).toHaveLength(3)
    expect(wrapper.find('.bell-entry').text()).toContain('(neu)')
  })

  it('only the last of two quick loads is applied', async () => {
    const answers = []
    const wrapper = await mountBell({ api_get_notifications: () => new Promise((resolve) => answers.push(resolve)) })
    await openPanel(wrapper)
    await openPanel(wrapper)
    await openPanel(wrapper)
    expect(answers).toHaveLength(2)
    expect(wrapper.find('.bell-note').text()).toBe('Lädt …')
    answers[1]({ entries: [entry(2)], unread: 1, page: 0, size: 20, total: 1 })
    await flushPromises()
    answers[0]({ entries: [entry(1), entry(3)], unread: 2, page: 0, size: 20, total: 2 })
    await flushPromises()
    expect(wrapper.findAll('.bell-sentence').map((s) => s.text())).toEqual(['Meldung 2'])
    expect(wrapper.find('.bell-badge').text()).toBe('1')
  })

  it.each([
    ['no entries', () => ({ entries: [], unread: 0, page: 0, size: 20, total: 0 }), 'Noch nichts Neues. Antworten des Teams, Antworten im Forum, neue Beiträge und Umfragen erscheinen hier.'],
    ['a failure', () => Promise.reject(''), 'Benachrichtigungen konnten nicht geladen werden'],
  ])('%s', async (_, answer, note) => {
    const wrapper = await mountBell({ api_get_notifications: answer })
    await openPanel(wrapper)
    expect(wrapper.find('.bell-note').text()).toBe(note)
  })

  it('opening an unread entry marks it read, lowers the count, closes and emits it', async () => {
    const wrapper = await mountBell({
      api_count_unread_notifications: () => 0,
      api_get_notifications: () => ({ entries: [entry(5), entry(6)], unread: 0, page: 0, size: 20, total: 2 }),
      api_mark_notification_read: () => Promise.reject('nicht markiert'),
    })
    await openPanel(wrapper)
    await wrapper.find('.bell-entry').trigger('click')
    await flushPromises()
    expect(commands('api_mark_notification_read').map((c) => c.args)).toEqual([{ notificationId: 5 }])
    // The count stays at 0 rather than going below it.
    expect(wrapper.find('.bell-badge').exists()).toBe(false)
    expect(wrapper.find('.bell-panel').exists()).toBe(false)
    expect(wrapper.emitted('open')[0][0]).toMatchObject({ id: 5 })
    await openPanel(wrapper)
    expect(wrapper.findAll('.bell-entry.unread')).toHaveLength(2) // the server's answer, reloaded
  })

  it('"Alle als gelesen" marks all or shows its failure', async () => {
    let fail = true
    const wrapper = await mountBell({
      api_count_unread_notifications: () => 2,
      api_get_notifications: () => ({ entries: [entry(1), entry(2)], unread: 2, page: 0, size: 20, total: 2 }),
      api_mark_notifications_read: () => (fail ? Promise.reject('') : null),
    })
    await openPanel(wrapper)
    await wrapper.find('.bell-action').trigger('click')
    await flushPromises()
    expect(wrapper.find('.bell-error').text()).toBe('Benachrichtigungen konnten nicht als gelesen markiert werden')
    expect(wrapper.find('.bell-badge').text()).toBe('2')
    fail = false
    await openPanel(wrapper)
    await openPanel(wrapper)
    await wrapper.find('.bell-action').trigger('click')
    await flushPromises()
    expect(commands('api_mark_notifications_read').at(-1).args).toEqual({ gameId: null, kinds: [] })
    expect(wrapper.findAll('.bell-entry.unread')).toHaveLength(0)
    expect(wrapper.find('.bell-badge').exists()).toBe(false)
  })

  it('closes on Escape and on a press outside; the footer opens the website', async () => {
    const wrapper = await mountBell()
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))
    await openPanel(wrapper)
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))
    await flushPromises()
    expect(wrapper.find('.bell-panel').exists()).toBe(false)
    await openPanel(wrapper)
    wrapper.find('.bell-panel').element.dispatchEvent(new Event('pointerdown', { bubbles: true }))
    await flushPromises()
    expect(wrapper.find('.bell-panel').exists()).toBe(true)
    document.body.dispatchEvent(new Event('pointerdown', { bubbles: true }))
    await flushPromises()
    expect(wrapper.find('.bell-panel').exists()).toBe(false)
    await openPanel(wrapper)
    await wrapper.find('.bell-footer').trigger('click')
    await flushPromises()
    expect(wrapper.find('.bell-panel').exists()).toBe(false)
    expect(commands('plugin:opener|open_url').map((c) => c.args)).toEqual([{ url: 'https://quorvel.example/konto/benachrichtigungen' }])
  })
})
