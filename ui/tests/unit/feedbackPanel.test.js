import { flushPromises } from '@vue/test-utils'
import { describe, expect, it, vi } from 'vitest'
import FeedbackPanel from '../../src/components/FeedbackPanel.vue'
import ForumEditor from '../../src/components/ForumEditor.vue'
import { feedbackMeta, feedbackSummary, messageAuthor, NO_COMMENT_SUMMARY } from '../../src/components/feedback.js'
import { createOutboxes, outboxesKey } from '../../src/composables/useOutboxes.js'
import { pending } from '../support/fakeNative.js'
import { useScreens } from '../support/screens.js'

const game = { id: 1, name: 'Sternenfall', slug: 'sternenfall' }
const entry = (extra = {}) => ({
  id: 41, gameId: 1, gameName: 'Sternenfall', versionName: '1.2.0', source: 'LAUNCHER', status: 'READ',
  createdAt: '2025-03-01T10:00:00Z', lastMessageAt: '2025-03-02T10:00:00Z', comment: 'Absturz beim Andocken',
  hasBundle: false, messageCount: 0, unreadReplies: 0, ...extra,
})
const message = (id, team, body, authorName = team ? 'Mara' : null) =>
  ({ id, team, authorName, body, createdAt: '2025-03-02T10:00:00Z' })
/** A promise with its settling functions outside, for answers the test lets arrive late. */
const deferred = () => {
  let resolve
  let reject
  const promise = new Promise((res, rej) => {
    resolve = res
    reject = rej
  })
  return { promise, resolve, reject }
}

const screens = useScreens()
const commands = screens.commands
// The host's outboxes, whose reports of a changed feedback list `changes` counts.
let changes = null
const mountPanel = (props = {}, handlers = {}) => {
  changes = vi.fn()
  return screens.mountScreen(FeedbackPanel, { api_mark_feedback_read: () => null, ...handlers }, {
    props: { game, feedback: [], ...props },
    global: { provide: { [outboxesKey]: createOutboxes({ feedbackChanged: changes }) } },
  })
}
const button = (wrapper, label) => wrapper.findAll('button').find((b) => b.text() === label)
const openEntry = async (wrapper, index = 0) => {
  await wrapper.findAll('.entry')[index].trigger('click')
  await flushPromises()
}

describe('list wording', () => {
  const emoji = '😀' // two UTF-16 units
  it.each([
    ['a first line of 91 characters', 'a'.repeat(91), `${'a'.repeat(90)} …`],
    ['a first line of exactly 90 characters', 'b'.repeat(90), 'b'.repeat(90)],
    ['an emoji whose first half is the 90th unit', `${'c'.repeat(89)}${emoji}d`, `${'c'.repeat(89)} …`],
    ['an emoji that ends at the 90th unit', `${'c'.repeat(88)}${emoji}d`, `${'c'.repeat(88)}${emoji} …`],
    ['only the first line of the trimmed text', '  \n Erste Zeile\r\nzweite Zeile ', 'Erste Zeile'],
    ['a comment of blanks only', ' \n\t ', NO_COMMENT_SUMMARY],
    ['no comment', null, NO_COMMENT_SUMMARY],
  ])('summary of %s', (_, comment, summary) => {
    expect(feedbackSummary(comment)).toBe(summary)
  })

  it.each([
    [{}, 'Im Launcher · Version 1.2.0'],
    [{ messageCount: 1 }, 'Im Launcher · Version 1.2.0 · 1 Nachricht'],
    [{ messageCount: 3, versionName: null, source: 'GAME' }, 'Im Spiel · 3 Nachrichten'],
    [{ source: 'WEB', versionName: null }, 'Auf der Website'],
  ])('meta line of %j reads "%s"', (extra, meta) => {
    expect(feedbackMeta(entry(extra))).toBe(meta)
  })

  it.each([
    [message(1, true, 'x', 'Mara'), 'Team · Mara'],
    [message(1, true, 'x', null), 'Team'],
    [message(1, false, 'x', 'testpilotin'), 'Du'],
  ])('author of %j is "%s"', (msg, label) => {
    expect(messageAuthor(msg)).toBe(label)
  })
})

describe('the list', () => {
  it('shows each entry with its status, new answers, summary and meta, and the new-feedback card', async () => {
    const wrapper = await mountPanel({
      feedback: [entry({ status: 'NEW', unreadReplies: 2, messageCount: 3 }), entry({ id: 42, status: 'DONE', comment: null, hasBundle: true })],
    })
    expect(wrapper.find('h1').text()).toBe('Feedback')
    expect(wrapper.find('.page-intro').text()).toContain('Was du dem Team von Sternenfall geschickt hast')
    const [first, second] = wrapper.findAll('.entry')
    expect(first.find('.status-pill').classes()).toEqual(['status-pill', 'new'])
    expect(first.find('.status-pill').text()).toBe('Offen')
    expect(first.find('.unread-pill').text()).toBe('2 neue Antworten')
    expect(first.find('.entry-date').attributes('title')).toMatch(/2\. März 2025 um \d\d:00/)
    expect(first.find('.entry-summary').text()).toBe('Absturz beim Andocken')
    expect(first.find('.entry-meta').text()).toBe('Im Launcher · Version 1.2.0 · 3 Nachrichten')
    expect(second.find('.status-pill').text()).toBe('Erledigt')
    expect(second.find('.unread-pill').exists()).toBe(false)
    expect(second.find('.entry-summary').text()).toBe('Screenshot, Spielstand und Logs ohne Kommentar')
    expect(wrapper.find('.new-feedback h2').text()).toBe('Neues Feedback')
    expect(wrapper.find('.new-to').text()).toBe('An das Team von Sternenfall')
    expect(wrapper.find('.f9-hint kbd').text()).toBe('F9')
  })

  it('an empty list shows the empty card; a load error replaces the entries and the card still works', async () => {
    const empty = await mountPanel()
    expect(empty.find('.empty').text()).toMatch(/^Du hast zu Sternenfall noch kein Feedback geschickt\./)
    const failed = await mountPanel({ feedback: [entry()], loadError: 'Feedback konnte nicht geladen werden' })
    expect(failed.find('.text-error').text()).toBe('Feedback konnte nicht geladen werden')
    expect(failed.findAll('.entry')).toHaveLength(0)
    expect(failed.find('.new-feedback textarea').exists()).toBe(true)
  })
})

describe('a conversation', () => {
  const teamAnswers = [
    message(1, true, 'Erste'), message(2, false, 'Meine Frage'), message(3, true, 'Zweite', null),
    message(4, true, 'Dritte'), message(5, true, 'Vierte'), message(6, true, 'Fünfte'),
  ]

  it('marks the last 3 of 5 team messages "Neu", marks them read once and reports the change', async () => {
    const detail = { feedback: entry({ unreadReplies: 3, messageCount: 6 }), messages: teamAnswers }
    const wrapper = await mountPanel({ feedback: [detail.feedback] }, { api_get_my_feedback: () => detail })
    await openEntry(wrapper)
    expect(wrapper.find('h1').text()).toBe('Feedback zu Sternenfall')
    expect(wrapper.findAll('.conversation-meta > span').map((s) => s.text())).toEqual(['Gelesen', 'Im Launcher', 'Version 1.2.0'])
    const messages = wrapper.findAll('.message')
    expect(messages.map((m) => m.classes()[1])).toEqual(['own', 'team', 'own', 'team', 'team', 'team', 'team'])
    expect(messages.map((m) => m.find('.message-author').text())).toEqual(
      ['Du', 'Team · Mara', 'Du', 'Team', 'Team · MaraNeu', 'Team · MaraNeu', 'Team · MaraNeu'],
    )
    expect(commands('api_mark_feedback_read')).toEqual([{ cmd: 'api_mark_feedback_read', args: { feedbackId: 41 } }])
    expect(changes).toHaveBeenCalledTimes(1)
  })

  it('after an answer the reload shows the new message and keeps the same marks', async () => {
    let messages = teamAnswers
    let unreadReplies = 3
    const wrapper = await mountPanel({ feedback: [entry()] }, {
      api_get_my_feedback: () => ({ feedback: entry({ unreadReplies }), messages }),
      api_mark_feedback_read: () => {
        unreadReplies = 0
        return null
      },
      api_answer_feedback: ({ body }) => {
        messages = [...messages, message(7, false, body)]
        return messages.at(-1)
      },
    })
    await openEntry(wrapper)
    await wrapper.find('.composer textarea').setValue('  Danke, hilft!  ')
    await button(wrapper, 'Antworten').trigger('click')
    await flushPromises()
    expect(commands('api_answer_feedback')).toEqual([{ cmd: 'api_answer_feedback', args: { feedbackId: 41, body: 'Danke, hilft!' } }])
    expect(commands('api_get_my_feedback')).toHaveLength(2)
    expect(commands('api_mark_feedback_read')).toHaveLength(1)
    expect(wrapper.findAll('.message').at(-1).text()).toContain('Danke, hilft!')
    expect(wrapper.findAll('.tag.new')).toHaveLength(3)
    expect(wrapper.find('.composer textarea').element.value).toBe('')
    expect(changes).toHaveBeenCalledTimes(2)
  })

  it('a feedback without comment but with a bundle shows "Nur" under "Du"; "Mit" with a comment', async () => {
    let detail = { feedback: entry({ comment: null, hasBundle: true }), messages: [] }
    const wrapper = await mountPanel({ feedback: [detail.feedback] }, { api_get_my_feedback: () => detail })
    await openEntry(wrapper)
    const own = wrapper.find('.message.own')
    expect(own.find('.message-body').exists()).toBe(false)
    expect(own.find('.message-bundle').text()).toBe('Nur Screenshot, Spielstand und Logs')
    detail = { feedback: entry({ comment: '**Absturz**', hasBundle: true, status: 'DONE' }), messages: [] }
    await button(wrapper, 'Feedback').trigger('click')
    await openEntry(wrapper)
    expect(wrapper.find('.message.own .message-body strong').text()).toBe('Absturz')
    expect(wrapper.find('.message-bundle').text()).toBe('Mit Screenshot, Spielstand und Logs')
    expect(wrapper.find('.composer .text-muted').text()).toMatch(/^Das Team hat dieses Feedback als erledigt markiert\./)
  })

  it('team messages keep team markup, the player\'s own are player content', async () => {
    const detail = {
      feedback: entry(),
      messages: [message(1, true, '| a |\n|---|\n| b |'), message(2, false, '| a |\n|---|\n| b |')],
    }
    const wrapper = await mountPanel({ feedback: [entry()] }, { api_get_my_feedback: () => detail })
    await openEntry(wrapper)
    expect(wrapper.find('.message.team table').exists()).toBe(true)
    expect(wrapper.findAll('.message.own')[1].find('table').exists()).toBe(false)
  })

  it('closing while it loads drops the late answer and stays on the list', async () => {
    const late = deferred()
    const wrapper = await mountPanel({ feedback: [entry()] }, { api_get_my_feedback: () => late.promise })
    await openEntry(wrapper)
    expect(wrapper.find('.conversation').text()).toContain('Lädt …')
    await button(wrapper, 'Feedback').trigger('click')
    late.resolve({ feedback: entry({ unreadReplies: 1 }), messages: [message(1, true, 'Spät')] })
    await flushPromises()
    expect(wrapper.find('.conversation').exists()).toBe(false)
    expect(wrapper.findAll('.entry')).toHaveLength(1)
    expect(commands('api_mark_feedback_read')).toHaveLength(0)
  })

  it('a failed load shows its message under the breadcrumb, which still leads back', async () => {
    const wrapper = await mountPanel({ feedback: [entry()] }, { api_get_my_feedback: () => Promise.reject('Feedback nicht gefunden') })
    await openEntry(wrapper)
    expect(wrapper.find('.conversation .text-error').text()).toBe('Feedback nicht gefunden')
    await button(wrapper, 'Feedback').trigger('click')
    expect(wrapper.findAll('.entry')).toHaveLength(1)
  })

  it('a requested conversation is taken over at once, shows "Lädt …" and then the conversation', async () => {
    const answer = deferred()
    const wrapper = await mountPanel({ requestedFeedback: 41 }, { api_get_my_feedback: () => answer.promise })
    expect(wrapper.emitted('feedback-opened')).toHaveLength(1)
    expect(wrapper.find('.conversation').text()).toContain('Lädt …')
    answer.resolve({ feedback: entry(), messages: [] })
    await flushPromises()
    expect(wrapper.find('h1').text()).toBe('Feedback zu Sternenfall')
    expect(commands('api_get_my_feedback')).toEqual([{ cmd: 'api_get_my_feedback', args: { feedbackId: 41 } }])
  })

  it('an answer in flight ignores a second send and keeps its editor disabled until the reload', async () => {
    const sent = deferred()
    const wrapper = await mountPanel({ feedback: [entry()] }, {
      api_get_my_feedback: () => ({ feedback: entry(), messages: [] }),
      api_answer_feedback: () => sent.promise,
    })
    await openEntry(wrapper)
    await wrapper.find('.composer textarea').setValue('Noch eine Frage')
    await button(wrapper, 'Antworten').trigger('click')
    expect(wrapper.find('.composer textarea').element.disabled).toBe(true)
    wrapper.findComponent(ForumEditor).vm.$emit('submit')
    sent.resolve(message(9, false, 'Noch eine Frage'))
    await flushPromises()
    expect(commands('api_answer_feedback')).toHaveLength(1)
    expect(button(wrapper, 'Antworten').exists()).toBe(true)
  })

  it('a failed answer keeps the text and shows the message', async () => {
    const wrapper = await mountPanel({ feedback: [entry()] }, {
      api_get_my_feedback: () => ({ feedback: entry(), messages: [] }),
      api_answer_feedback: () => Promise.reject('Du hast heute schon zu viel geschrieben.'),
    })
    await openEntry(wrapper)
    await wrapper.find('.composer textarea').setValue('Noch eine Frage')
    await button(wrapper, 'Antworten').trigger('click')
    await flushPromises()
    expect(wrapper.find('.composer .text-error').text()).toBe('Du hast heute schon zu viel geschrieben.')
    expect(wrapper.find('.composer textarea').element.value).toBe('Noch eine Frage')
    expect(changes).not.toHaveBeenCalled()
  })
})

describe('sending', () => {
  it.each([
    ['a blank text', 'Feedback senden', '   \n '],
    ['a text over 2000 characters', 'Feedback senden', 'x'.repeat(2001)],
    ['an answer over 4000 characters', 'Antworten', 'x'.repeat(4001)],
  ])('%s keeps "%s" disabled and Ctrl+Enter sends nothing', async (_, label, text) => {
    const wrapper = await mountPanel({ feedback: [entry()] }, {
      api_get_my_feedback: () => ({ feedback: entry(), messages: [] }),
      api_send_feedback: () => 99,
      api_answer_feedback: () => message(9, false, text),
    })
    if (label === 'Antworten') await openEntry(wrapper)
    // setValue skips the text area's own limit, as a paste into a stale page could.
    const area = wrapper.find('textarea')
    await area.setValue(text)
    expect(button(wrapper, label).element.disabled).toBe(true)
    await area.trigger('keydown', { key: 'Enter', ctrlKey: true })
    await flushPromises()
    expect(commands('api_send_feedback')).toHaveLength(0)
    expect(commands('api_answer_feedback')).toHaveLength(0)
  })

  it('exactly 2000 characters may be sent', async () => {
    const wrapper = await mountPanel()
    await wrapper.find('textarea').setValue('x'.repeat(2000))
    expect(button(wrapper, 'Feedback senden').element.disabled).toBe(false)
  })

  it('sends the trimmed text once, even when asked again in flight, and opens the new conversation', async () => {
    const sent = deferred()
    const wrapper = await mountPanel({}, {
      api_send_feedback: () => sent.promise,
      api_get_my_feedback: ({ feedbackId }) => ({ feedback: entry({ id: feedbackId, comment: 'Der Text' }), messages: [] }),
    })
    const area = wrapper.find('textarea')
    await area.setValue('  Der Text  ')
    await button(wrapper, 'Feedback senden').trigger('click')
    expect(button(wrapper, 'Wird gesendet …').element.disabled).toBe(true)
    expect(area.element.disabled).toBe(true)
    // The disabled controls fire nothing here; the editor's submit still reaches the panel.
    wrapper.findComponent(ForumEditor).vm.$emit('submit')
    sent.resolve(77)
    await flushPromises()
    expect(commands('api_send_feedback')).toEqual([{ cmd: 'api_send_feedback', args: { gameId: 1, text: 'Der Text' } }])
    expect(changes).toHaveBeenCalledTimes(1)
    expect(commands('api_get_my_feedback')).toEqual([{ cmd: 'api_get_my_feedback', args: { feedbackId: 77 } }])
    expect(wrapper.find('.message.own .message-body').text()).toBe('Der Text')
    // Back on the list the editor starts empty.
    await button(wrapper, 'Feedback').trigger('click')
    expect(wrapper.find('.new-feedback textarea').element.value).toBe('')
  })

  it('a failed send keeps the text and shows the message, or the fallback', async () => {
    let refusal = 'Du hast heute schon genug Feedback geschickt.'
    const wrapper = await mountPanel({}, { api_send_feedback: () => Promise.reject(refusal) })
    await wrapper.find('textarea').setValue('Mein Text')
    await button(wrapper, 'Feedback senden').trigger('click')
    await flushPromises()
    expect(wrapper.find('.new-feedback .text-error').text()).toBe(refusal)
    expect(wrapper.find('textarea').element.value).toBe('Mein Text')
    expect(button(wrapper, 'Feedback senden').element.disabled).toBe(false)
    refusal = ''
    await button(wrapper, 'Feedback senden').trigger('click')
    await flushPromises()
    expect(wrapper.find('.new-feedback .text-error').text()).toBe('Feedback konnte nicht gesendet werden')
    expect(changes).not.toHaveBeenCalled()
  })

  it('the text typed for a new feedback survives a visit to a conversation', async () => {
    const wrapper = await mountPanel({ feedback: [entry()] }, { api_get_my_feedback: () => pending() })
    await wrapper.find('textarea').setValue('Halb geschrieben')
    await openEntry(wrapper)
    await button(wrapper, 'Feedback').trigger('click')
    expect(wrapper.find('.new-feedback textarea').element.value).toBe('Halb geschrieben')
  })
})

describe('an answer on its way while the player moves on', () => {
  const two = [entry(), entry({ id: 42, comment: 'Musik fehlt' })]
  const detail = ({ feedbackId }) => ({ feedback: two.find((f) => f.id === feedbackId), messages: [] })
  const answerFirst = async (wrapper, text = 'Meine Grafikkarte: RX 6600') => {
    await openEntry(wrapper, 0)
    await wrapper.find('.composer textarea').setValue(text)
    await button(wrapper, 'Antworten').trigger('click')
  }
  const shownTitle = (wrapper) => wrapper.find('.conversation .message.own .message-body').text()

  it.each([
    ['the list', async () => {}, (wrapper) => expect(wrapper.find('.conversation').exists()).toBe(false)],
    ['another conversation', (wrapper) => openEntry(wrapper, 1), (wrapper) => expect(shownTitle(wrapper)).toBe('Musik fehlt')],
  ])('on success the player stays on %s and the list reloads', async (_, moveOn, check) => {
    const sent = deferred()
    const wrapper = await mountPanel({ feedback: two }, { api_get_my_feedback: detail, api_answer_feedback: () => sent.promise })
    await answerFirst(wrapper)
    await button(wrapper, 'Feedback').trigger('click')
    await moveOn(wrapper)
    sent.resolve(message(9, false, 'Meine Grafikkarte: RX 6600'))
    await flushPromises()
    check(wrapper)
    expect(changes).toHaveBeenCalledTimes(1)
    // The conversation answered was not loaded again behind the player's back.
    expect(commands('api_get_my_feedback').filter((call) => call.args.feedbackId === 41)).toHaveLength(1)
  })

  it.each([
    ['the list', async () => {}, '.answer-notice'],
    ['another conversation', (wrapper) => openEntry(wrapper, 1), '.conversation > .text-error'],
  ])('on failure the error shows on %s and the text waits in that conversation', async (_, moveOn, where) => {
    const sent = deferred()
    const wrapper = await mountPanel({ feedback: two }, { api_get_my_feedback: detail, api_answer_feedback: () => sent.promise })
    await answerFirst(wrapper, '  Meine Grafikkarte: RX 6600  ')
    await button(wrapper, 'Feedback').trigger('click')
    await moveOn(wrapper)
    sent.reject('Du hast heute schon zu viel geschrieben.')
    await flushPromises()
    expect(wrapper.find(where).text()).toBe('Du hast heute schon zu viel geschrieben.')
    if (wrapper.find('.conversation').exists()) {
      // The other conversation's composer is its own.
      expect(wrapper.find('.composer textarea').element.value).toBe('')
      await button(wrapper, 'Feedback').trigger('click')
    }
    await openEntry(wrapper, 0)
    expect(wrapper.find('.composer textarea').element.value).toBe('  Meine Grafikkarte: RX 6600  ')
    expect(wrapper.find('.composer .text-error').text()).toBe('Du hast heute schon zu viel geschrieben.')
    expect(wrapper.find('.answer-notice').exists()).toBe(false)
    expect(changes).not.toHaveBeenCalled()
  })

  it('back in the conversation before the answer arrives: the text shows being sent, then the new message', async () => {
    const sent = deferred()
    let messages = []
    const wrapper = await mountPanel({ feedback: two }, {
      api_get_my_feedback: ({ feedbackId }) => ({ ...detail({ feedbackId }), messages }),
      api_answer_feedback: () => sent.promise,
    })
    await answerFirst(wrapper)
    await button(wrapper, 'Feedback').trigger('click')
    await openEntry(wrapper, 0)
    expect(wrapper.find('.composer textarea').element.value).toBe('Meine Grafikkarte: RX 6600')
    expect(wrapper.find('.composer textarea').element.disabled).toBe(true)
    expect(button(wrapper, 'Wird gesendet …').element.disabled).toBe(true)
    messages = [message(9, false, 'Meine Grafikkarte: RX 6600')]
    sent.resolve(messages[0])
    await flushPromises()
    expect(wrapper.findAll('.message').at(-1).text()).toContain('Meine Grafikkarte: RX 6600')
    expect(wrapper.find('.composer textarea').element.value).toBe('')
  })

  it.each([
    ['another conversation', 42, 'Musik fehlt', ''],
    ['the same conversation', 41, 'Absturz beim Andocken', 'Nur für diese Unterhaltung'],
  ])('a notification that opens %s leaves the draft with its own conversation', async (_, id, title, draft) => {
    const wrapper = await mountPanel({ feedback: two }, { api_get_my_feedback: detail })
    await openEntry(wrapper, 0)
    await wrapper.find('.composer textarea').setValue('Nur für diese Unterhaltung')
    await wrapper.setProps({ requestedFeedback: id })
    await flushPromises()
    expect(shownTitle(wrapper)).toBe(title)
    expect(wrapper.find('.composer textarea').element.value).toBe(draft)
  })

  it('a new feedback sent while the player opens an entry leaves that entry on screen', async () => {
    const sent = deferred()
    const wrapper = await mountPanel({ feedback: two }, {
      api_get_my_feedback: ({ feedbackId }) => (feedbackId === 77 ? { feedback: entry({ id: 77, comment: 'Neu' }), messages: [] } : detail({ feedbackId })),
      api_send_feedback: () => sent.promise,
    })
    await wrapper.find('.new-feedback textarea').setValue('Neu')
    await button(wrapper, 'Feedback senden').trigger('click')
    await openEntry(wrapper, 1)
    sent.resolve(77)
    await flushPromises()
    expect(shownTitle(wrapper)).toBe('Musik fehlt')
    expect(commands('api_get_my_feedback').map((call) => call.args.feedbackId)).toEqual([42])
    expect(changes).toHaveBeenCalledTimes(1)
    await button(wrapper, 'Feedback').trigger('click')
    expect(wrapper.find('.new-feedback textarea').element.value).toBe('')
  })
})
