import { flushPromises } from '@vue/test-utils'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import ForumNewThread from '../../src/components/ForumNewThread.vue'
import ForumThreadView from '../../src/components/ForumThreadView.vue'
import { useScreens } from '../support/screens.js'

const screens = useScreens()
const game = { id: 1, slug: 'sternenfall', name: 'Sternenfall' }
const me = (extra = {}) => ({ username: 'ada', team: false, canWrite: true, reason: null, blockedUntil: null, hasPosted: true, ...extra })
const author = (name, team = false) => ({ name, team })
const reply = (id, extra = {}) => ({
  id, author: author('mira'), body: `Antwort ${id}`, state: 'VISIBLE', createdAt: '2025-03-01T09:00:00Z', editedAt: null,
  mine: false, moderationReason: null, ...extra,
})
const detail = (extra = {}) => ({
  id: 7, slug: 'frachtdrohnen', category: { slug: 'ideen', name: 'Ideen', kind: 'IDEAS' }, title: 'Frachtdrohnen', body: 'Kurze Strecken',
  createdAt: '2025-03-01T09:00:00Z', editedAt: null, replyCount: 0, voteCount: 3, pinned: false, locked: false, mine: false,
  moderationReason: null, ideaStatus: null, roadmapItem: null, state: 'VISIBLE', author: author('mira'), ...extra,
})
const viewer = (extra = {}) => ({ canReply: true, cannotReplyReason: null, canVote: true, voted: false, ...extra })

/**
 * A thread on the fake server: `replies` in pages of `size`; writes change it as the server
 * would, so reloads show the result.
 */
function threadServer({ thread = {}, replies = [], size = 50, view = viewer(), ...overrides } = {}) {
  const state = { thread: detail({ replyCount: replies.length, ...thread }), replies: [...replies], nextId: 1000 }
  return {
    state,
    handlers: {
      app_website_url: () => 'https://quorvel.example',
      'plugin:opener|open_url': () => null,
      api_get_forum_thread: ({ page }) => ({
        thread: { ...state.thread, replyCount: state.replies.length },
        replies: state.replies.slice(page * size, page * size + size),
        page, size, total: state.replies.length, viewer: view,
      }),
      api_reply_to_forum_thread: ({ body }) => {
        const created = reply(state.nextId++, { body, mine: true, author: author('ada') })
        state.replies.push(created)
        return created
      },
      api_update_forum_thread: ({ title, body }) => (state.thread = { ...state.thread, title, body, editedAt: '2025-03-02T09:00:00Z' }),
      api_update_forum_reply: ({ replyId, body }) => ({ ...state.replies.find((r) => r.id === replyId), body }),
      api_delete_forum_thread: () => null,
      api_delete_forum_reply: ({ replyId }) => {
        state.replies = state.replies.filter((r) => r.id !== replyId)
        return null
      },
      api_vote_on_idea: ({ voted }) => ({ voteCount: state.thread.voteCount + (voted ? 1 : 0), voted }),
      api_report_forum_post: () => null,
      ...overrides,
    },
  }
}

const mountView = (server = threadServer(), props = {}) =>
  screens.mountScreen(ForumThreadView, server.handlers, { props: { game, threadId: 7, me: me(), origin: 'overview', ...props } })
const button = (wrapper, text) => wrapper.findAll('button').find((b) => b.text() === text)
const buttons = (wrapper, text) => wrapper.findAll('button').filter((b) => b.text() === text)
const pagesAsked = () => screens.commands('api_get_forum_thread').map((call) => call.args.page)
const manyReplies = (count) => Array.from({ length: count }, (_, index) => reply(index + 1))

beforeEach(() => {
  Element.prototype.scrollIntoView = vi.fn()
})

describe('ForumThreadView pages', () => {
  it('120 replies at size 50: "Weitere Antworten (50 von 120)", then pages 1 and 2, then no button', async () => {
    const wrapper = await mountView(threadServer({ replies: manyReplies(120) }))
    expect(wrapper.findAll('.thread-replies .post')).toHaveLength(50)
    const more = () => wrapper.findAll('button').find((b) => b.text().startsWith('Weitere Antworten'))
    expect(more().text()).toBe('Weitere Antworten (50 von 120)')
    await more().trigger('click')
    await flushPromises()
    expect(more().text()).toBe('Weitere Antworten (100 von 120)')
    await more().trigger('click')
    await flushPromises()
    expect(pagesAsked()).toEqual([0, 1, 2])
    expect(wrapper.findAll('.thread-replies .post')).toHaveLength(120)
    expect(more()).toBeUndefined()
  })

  it('a reply when the total was 120 loads pages 0 to 2 and scrolls to the new reply', async () => {
    const wrapper = await mountView(threadServer({ replies: manyReplies(120) }))
    await wrapper.find('.thread-composer textarea').setValue('  Gute Idee!  ')
    const area = wrapper.find('.thread-composer textarea').element
    area.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', ctrlKey: true }))
    await flushPromises()
    expect(screens.commands('api_reply_to_forum_thread')[0].args).toEqual({ gameSlug: 'sternenfall', threadId: 7, body: 'Gute Idee!' })
    expect(pagesAsked()).toEqual([0, 0, 1, 2])
    expect(wrapper.findAll('.thread-replies .post')).toHaveLength(121)
    expect(wrapper.find('.thread-composer textarea').element.value).toBe('')
    const scrolled = Element.prototype.scrollIntoView.mock.contexts
    expect(scrolled.map((el) => el.id)).toEqual(['antwort-1000'])
    expect(Element.prototype.scrollIntoView).toHaveBeenCalledWith({ behavior: 'smooth', block: 'center' })
    expect(wrapper.emitted('changed')).toHaveLength(1)
  })

  it('a total that the pages never reach stops at the first empty page', async () => {
    const server = threadServer({ replies: manyReplies(60) })
    const wrapper = await mountView({
      handlers: { ...server.handlers, api_get_forum_thread: (args) => ({ ...server.handlers.api_get_forum_thread(args), total: 1e9 }) },
    })
    await wrapper.find('.thread-composer textarea').setValue('Hallo')
    await button(wrapper, 'Antwort senden').trigger('click')
    await flushPromises()
    expect(pagesAsked()).toEqual([0, 0, 1, 2])
  })

  it('a blank reply is refused before any request; a failed one keeps the text', async () => {
    const server = threadServer({ api_reply_to_forum_thread: () => Promise.reject('Tageslimit erreicht') })
    const wrapper = await mountView(server)
    await button(wrapper, 'Antwort senden').trigger('click')
    expect(wrapper.find('.thread-composer .text-error').text()).toBe('Bitte schreib erst etwas.')
    expect(screens.commands('api_reply_to_forum_thread')).toHaveLength(0)
    await wrapper.find('.thread-composer textarea').setValue('Hallo')
    await button(wrapper, 'Antwort senden').trigger('click')
    await flushPromises()
    expect(wrapper.find('.thread-composer .text-error').text()).toBe('Tageslimit erreicht')
    expect(wrapper.find('.thread-composer textarea').element.value).toBe('Hallo')
  })

  it('a second send while the first is under way does nothing', async () => {
    let finish
    const wrapper = await mountView(threadServer({ api_reply_to_forum_thread: () => new Promise((resolve) => (finish = resolve)) }))
    await wrapper.find('.thread-composer textarea').setValue('Hallo')
    await button(wrapper, 'Antwort senden').trigger('click')
    await flushPromises()
    expect(button(wrapper, 'Wird gesendet …').element.disabled).toBe(true)
    wrapper.vm.$.setupState.sendReply()
    await flushPromises()
    expect(screens.commands('api_reply_to_forum_thread')).toHaveLength(1)
    finish(reply(5))
    await flushPromises()
    expect(button(wrapper, 'Antwort senden').element.disabled).toBe(false)
  })

  it('"more" under way while another thread opens: the late answer is dropped', async () => {
    const waiting = []
    const server = threadServer({ replies: manyReplies(60) })
    const wrapper = await mountView({
      handlers: {
        ...server.handlers,
        api_get_forum_thread: (args) =>
          args.page === 0 ? server.handlers.api_get_forum_thread(args) : new Promise((resolve) => waiting.push(() => resolve(server.handlers.api_get_forum_thread(args)))),
      },
    })
    await wrapper.findAll('button').find((b) => b.text().startsWith('Weitere Antworten')).trigger('click')
    server.state.replies = manyReplies(2)
    await wrapper.setProps({ threadId: 8 })
    await flushPromises()
    waiting[0]()
    await flushPromises()
    expect(wrapper.findAll('.thread-replies .post')).toHaveLength(2)
  })
})

describe('ForumThreadView editing and deleting', () => {
  it('deleting the opening post of a thread without replies goes back', async () => {
    const wrapper = await mountView(threadServer({ thread: { mine: true } }))
    await button(wrapper, 'Löschen').trigger('click')
    expect(wrapper.find('.confirm-box').text()).toContain('Das Thema verschwindet ganz.')
    await button(wrapper, 'Ja, löschen').trigger('click')
    await flushPromises()
    expect(wrapper.emitted('back')).toHaveLength(1)
    expect(wrapper.emitted('changed')).toHaveLength(1)
    expect(pagesAsked()).toEqual([0])
  })

  it('deleting an own reply reloads the thread; a failure keeps the confirmation with its error', async () => {
    const server = threadServer({ replies: [reply(1), reply(2, { mine: true })] })
    const wrapper = await mountView(server)
    await button(wrapper, 'Löschen').trigger('click')
    expect(wrapper.find('#antwort-2 .confirm-box').text()).toContain('An ihrer Stelle steht dann „Vom Verfasser gelöscht“.')
    server.handlers.api_delete_forum_reply = () => Promise.reject('')
    await button(wrapper, 'Ja, löschen').trigger('click')
    await flushPromises()
    expect(wrapper.find('#antwort-2 .text-error').text()).toBe('Antwort konnte nicht gelöscht werden')
    expect(wrapper.find('#antwort-2 .confirm-box').exists()).toBe(true)
    server.handlers.api_delete_forum_reply = ({ replyId }) => {
      server.state.replies = server.state.replies.filter((r) => r.id !== replyId)
      return null
    }
    await button(wrapper, 'Ja, löschen').trigger('click')
    await flushPromises()
    expect(wrapper.find('#antwort-2').exists()).toBe(false)
    expect(pagesAsked()).toEqual([0, 0])
  })

  it.each([
    [me(), false],
    [me({ team: true }), true],
  ])('a locked thread for %j shows "Löschen"; "Bearbeiten": %s', async (rights, edits) => {
    const wrapper = await mountView(threadServer({ thread: { mine: true, locked: true } }), { me: rights })
    expect(button(wrapper, 'Löschen')).toBeTruthy()
    expect(Boolean(button(wrapper, 'Bearbeiten'))).toBe(edits)
  })

  it('saves a title with single blanks; a blank title is refused', async () => {
    const wrapper = await mountView(threadServer({ thread: { mine: true } }))
    await button(wrapper, 'Bearbeiten').trigger('click')
    const title = wrapper.find('#thread-title-input')
    expect(title.element.value).toBe('Frachtdrohnen')
    await title.setValue('   ')
    await button(wrapper, 'Speichern').trigger('click')
    expect(wrapper.find('.edit-card .text-error').text()).toBe('Titel und Text dürfen nicht leer sein.')
    expect(screens.commands('api_update_forum_thread')).toHaveLength(0)
    await title.setValue('  a   b  ')
    await button(wrapper, 'Speichern').trigger('click')
    await flushPromises()
    expect(screens.commands('api_update_forum_thread')[0].args).toEqual({ gameSlug: 'sternenfall', threadId: 7, title: 'a b', body: 'Kurze Strecken' })
    expect(wrapper.find('.edit-card').exists()).toBe(false)
    expect(wrapper.find('.thread-title').text()).toBe('a b')
    expect(wrapper.emitted('changed')).toHaveLength(1)
  })

  it('edits a reply in place without reporting a change', async () => {
    const wrapper = await mountView(threadServer({ replies: [reply(3, { mine: true })] }))
    await button(wrapper, 'Bearbeiten').trigger('click')
    await wrapper.find('#antwort-3 textarea').setValue(' ')
    await button(wrapper, 'Speichern').trigger('click')
    expect(wrapper.find('#antwort-3 .text-error').text()).toBe('Der Text darf nicht leer sein.')
    await wrapper.find('#antwort-3 textarea').setValue('Neu')
    await button(wrapper, 'Speichern').trigger('click')
    await flushPromises()
    expect(wrapper.find('#antwort-3 .post-body').text()).toBe('Neu')
    expect(wrapper.emitted('changed')).toBeUndefined()
  })
})

describe('ForumThreadView rights and cards', () => {
  it.each([
    [me({ canWrite: false, reason: 'BLOCKED' }), false, 'Gesperrte Konten können nicht abstimmen.'],
    [null, true, 'Abstimmen können die Tester.'],
  ])('rights %j: "Melden" shown %s, vote hint "%s"', async (rights, reports, hint) => {
    const wrapper = await mountView(threadServer({ view: viewer({ canVote: false, canReply: false }), replies: [reply(1)] }), { me: rights })
    expect(buttons(wrapper, 'Melden')).toHaveLength(reports ? 2 : 0)
    expect(wrapper.find('.vote-hint').text()).toBe(hint)
  })

  it('a viewer who cannot reply and gives no reason sees the NO_ACCESS gate', async () => {
    const wrapper = await mountView(threadServer({ view: viewer({ canReply: false }) }))
    expect(wrapper.find('.thread-composer .forum-gate').text()).toBe('Schreiben und abstimmen können die Tester von Sternenfall.')
  })

  it('own hidden and removed posts show their notes; a removed one and another player\'s hidden one have no actions', async () => {
    const wrapper = await mountView(threadServer({
      replies: [
        reply(1, { mine: true, state: 'HIDDEN', body: null, moderationReason: 'Spam', editedAt: '2025-03-02T09:00:00Z' }),
        reply(2, { mine: true, state: 'REMOVED', body: null }),
        reply(3, { state: 'HIDDEN', body: null }),
      ],
    }))
    const post = (id) => wrapper.find(`#antwort-${id}`)
    expect(post(1).find('.post-moderation').text()).toBe('Die Moderation hat deinen Beitrag ausgeblendet. Nur du und das Team sehen ihn. Grund: Spam')
    expect(post(1).findAll('.post-actions button').map((b) => b.text())).toEqual(['Löschen'])
    expect(post(1).text()).not.toContain('bearbeitet')
    expect(post(2).find('.post-moderation').text()).toBe('Die Moderation hat deinen Beitrag entfernt.')
    expect(post(2).find('.post-actions').exists()).toBe(false)
    expect(post(3).find('.post-moderation').exists()).toBe(false)
    expect(post(3).find('.post-actions').exists()).toBe(false)
    expect(post(3).find('.post-placeholder').text()).toBe('Von der Moderation ausgeblendet.')
    expect(post(3).classes()).toContain('gone')
  })

  it('votes and withdraws from the answer, without reloading', async () => {
    const wrapper = await mountView()
    await button(wrapper, 'Dafür stimmen').trigger('click')
    await flushPromises()
    expect(wrapper.find('.vote-count').text()).toBe('4')
    expect(wrapper.find('.vote-text').text()).toBe('Du hast für diese Idee gestimmt.')
    await button(wrapper, 'Stimme zurücknehmen').trigger('click')
    await flushPromises()
    expect(wrapper.find('.vote-count').text()).toBe('3')
    expect(screens.commands('api_vote_on_idea').map((call) => call.args.voted)).toEqual([true, false])
    expect(pagesAsked()).toEqual([0])
  })

  it('shows the status pill for an open idea, pins and locks, and the roadmap card', async () => {
    const wrapper = await mountView(threadServer({
      thread: { ideaStatus: 'OPEN', pinned: true, locked: true, roadmapItem: { key: 'g', title: 'Gamepad', status: 'PLANNED' } },
    }))
    expect(wrapper.findAll('.thread-pills > *').map((pill) => pill.text())).toEqual(['Offen', 'Angeheftet', 'Geschlossen'])
    await wrapper.find('.roadmap-card').trigger('click')
    expect(wrapper.emitted('open-roadmap')).toHaveLength(1)
  })

  it('reports another player\'s reply with the chosen reason and thanks', async () => {
    const wrapper = await mountView(threadServer({ replies: [reply(4)] }))
    await buttons(wrapper, 'Melden')[1].trigger('click')
    const form = wrapper.find('#antwort-4 .report-form')
    expect(form.find('input:checked').element.value).toBe('SPAM')
    await form.findAll('input[type=radio]')[1].setValue(true)
    await form.find('textarea').setValue('  gemein  ')
    await form.find('.btn-danger').trigger('click')
    await flushPromises()
    expect(screens.commands('api_report_forum_post')[0].args).toEqual({
      gameSlug: 'sternenfall', threadId: null, replyId: 4, reason: 'OFFENSIVE', comment: 'gemein',
    })
    expect(wrapper.find('#antwort-4 .report-thanks').text()).toBe('Danke für deine Meldung. Das Team sieht sie sich an.')
  })
})

describe('ForumThreadView link', () => {
  it('copies the encoded thread address; two presses within 2000 ms end 2000 ms after the first; removal clears the timer', async () => {
    const writeText = vi.fn(() => Promise.resolve())
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText } })
    vi.useFakeTimers({ shouldAdvanceTime: false, toFake: ['setTimeout', 'clearTimeout'] })
    const wrapper = await mountView(threadServer({ thread: { slug: 'fracht drohnen' } }))
    const share = () => wrapper.find('.share-card .btn-secondary')
    await share().trigger('click')
    await flushPromises()
    expect(writeText).toHaveBeenCalledWith('https://quorvel.example/spiele/sternenfall/forum/t/7-fracht%20drohnen')
    expect(share().text()).toBe('Link kopiert')
    vi.advanceTimersByTime(1500)
    await share().trigger('click')
    await flushPromises()
    vi.advanceTimersByTime(500)
    await flushPromises()
    expect(share().text()).toBe('Link kopieren')
    await share().trigger('click')
    await flushPromises()
    expect(vi.getTimerCount()).toBe(1)
    wrapper.unmount()
    expect(vi.getTimerCount()).toBe(0)
    vi.unstubAllGlobals()
  })

  it('writes to the clipboard within the click, with the address still on its way', async () => {
    const items = []
    vi.stubGlobal('ClipboardItem', class { constructor(data) { this.data = data } })
    vi.stubGlobal('navigator', { ...navigator, clipboard: { write: vi.fn((list) => { items.push(...list); return Promise.resolve() }) } })
    const wrapper = await mountView()
    wrapper.find('.share-card .btn-secondary').element.click()
    expect(items).toHaveLength(1)
    const blob = await items[0].data['text/plain']
    expect(await blob.text()).toBe('https://quorvel.example/spiele/sternenfall/forum/t/7-frachtdrohnen')
    await flushPromises()
    expect(wrapper.find('.share-card .btn-secondary').text()).toBe('Link kopiert')
    vi.unstubAllGlobals()
  })

  it('a refused clipboard only warns; "Im Browser öffnen" opens the address', async () => {
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText: () => Promise.reject(new Error('nein')) } })
    const wrapper = await mountView()
    await wrapper.find('.share-card .btn-secondary').trigger('click')
    await flushPromises()
    expect(wrapper.find('.share-card .btn-secondary').text()).toBe('Link kopieren')
    expect(console.warn).toHaveBeenCalledWith('Link konnte nicht kopiert werden:', expect.any(Error))
    await button(wrapper, 'Im Browser öffnen').trigger('click')
    await flushPromises()
    expect(screens.commands('plugin:opener|open_url')[0].args.url).toBe('https://quorvel.example/spiele/sternenfall/forum/t/7-frachtdrohnen')
    vi.unstubAllGlobals()
  })
})

describe('ForumNewThread', () => {
  const categories = [{ slug: 'ideen', name: 'Ideen' }, { slug: 'allgemein', name: 'Allgemein' }]
  const mountForm = (props = {}, handlers = {}) =>
    screens.mountScreen(ForumNewThread, { api_create_forum_thread: () => detail({ id: 9 }), ...handlers }, {
      props: { game, categories, initialCategory: null, me: me(), ...props },
    })

  it('Ctrl+Enter with a blank title gives "Bitte fülle alle Felder aus." and sends nothing', async () => {
    const wrapper = await mountForm()
    await wrapper.find('textarea').setValue('Ein Text')
    wrapper.find('textarea').element.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', ctrlKey: true }))
    await flushPromises()
    expect(wrapper.find('.text-error').text()).toBe('Bitte fülle alle Felder aus.')
    expect(screens.commands('api_create_forum_thread')).toHaveLength(0)
  })

  it('sends the title with single blanks and the trimmed text, then emits created', async () => {
    const wrapper = await mountForm()
    await wrapper.find('input[type=text]').setValue('  Mehr   Musik ')
    await wrapper.find('textarea').setValue('\n Bitte mehr Musik. ')
    await button(wrapper, 'Thema veröffentlichen').trigger('click')
    await flushPromises()
    expect(screens.commands('api_create_forum_thread')[0].args).toEqual({
      gameSlug: 'sternenfall', category: 'ideen', title: 'Mehr Musik', body: 'Bitte mehr Musik.',
    })
    expect(wrapper.emitted('created')[0][0].id).toBe(9)
  })

  it('a refusal shows its text and keeps the inputs', async () => {
    const wrapper = await mountForm({}, { api_create_forum_thread: () => Promise.reject('Du kannst heute keine Themen mehr anlegen.') })
    await wrapper.find('input[type=text]').setValue('Titel')
    await wrapper.find('textarea').setValue('Text')
    await button(wrapper, 'Thema veröffentlichen').trigger('click')
    await flushPromises()
    expect(wrapper.find('.text-error').text()).toBe('Du kannst heute keine Themen mehr anlegen.')
    expect(wrapper.find('input[type=text]').element.value).toBe('Titel')
    expect(wrapper.find('textarea').element.value).toBe('Text')
  })

  it.each([
    [null, 'ideen', ['Forum']],
    ['allgemein', 'allgemein', ['Forum', 'Allgemein']],
  ])('opened with category %s starts with %s and the breadcrumb %j', async (initialCategory, chosen, crumbs) => {
    const wrapper = await mountForm({ initialCategory })
    expect(wrapper.find('select').element.value).toBe(chosen)
    expect(wrapper.findAll('nav button').map((b) => b.text())).toEqual(crumbs)
    if (crumbs.length > 1) {
      await wrapper.findAll('nav button')[1].trigger('click')
      expect(wrapper.emitted('cancel')).toHaveLength(1)
    }
  })

  it('no categories: publishing always asks to fill every field; the first-post notice names the player', async () => {
    const wrapper = await mountForm({ categories: [], me: me({ hasPosted: false }) })
    await wrapper.find('input[type=text]').setValue('Titel')
    await wrapper.find('textarea').setValue('Text')
    await button(wrapper, 'Thema veröffentlichen').trigger('click')
    expect(wrapper.find('.text-error').text()).toBe('Bitte fülle alle Felder aus.')
    expect(wrapper.find('.first-post').text().replace(/\s+/g, ' ')).toBe(
      'Dein erster Beitrag: Über ihm steht öffentlich dein Benutzername ada, auch für Suchmaschinen. Deine E-Mail-Adresse erscheint nie.',
    )
  })
})

describe('ForumThreadView "more" while a vote or an edit is on its way', () => {
  // The "more" page is the server's when asked, a write takes effect when released; each
  // answer arrives when the test releases it.
  const heldServer = (options) => {
    const server = threadServer(options)
    const base = server.handlers.api_get_forum_thread
    const held = { more: [], writes: [] }
    const hold = (list, answer) => new Promise((resolve) => list.push(() => resolve(answer())))
    server.handlers.api_get_forum_thread = (args) => {
      if (args.page === 0) return base(args)
      const asked = JSON.parse(JSON.stringify(base(args)))
      return hold(held.more, () => asked)
    }
    for (const name of ['api_vote_on_idea', 'api_update_forum_thread']) {
      const write = server.handlers[name]
      server.handlers[name] = (args) => hold(held.writes, () => write(args))
    }
    return { server, held }
  }
  const more = (wrapper) => wrapper.findAll('button').find((b) => b.text().startsWith('Weitere Antworten'))

  it.each([
    [
      'a vote',
      async (wrapper) => button(wrapper, 'Dafür stimmen').trigger('click'),
      (wrapper) => {
        expect(wrapper.find('.vote-count').text()).toBe('4')
        expect(wrapper.find('.vote-text').text()).toBe('Du hast für diese Idee gestimmt.')
        expect(button(wrapper, 'Stimme zurücknehmen')).toBeTruthy()
      },
    ],
    [
      'an edit of the opening post',
      async (wrapper) => {
        await button(wrapper, 'Bearbeiten').trigger('click')
        await wrapper.find('#thread-title-input').setValue('Frachtdrohnen überall')
        await button(wrapper, 'Speichern').trigger('click')
      },
      (wrapper) => expect(wrapper.find('.thread-title').text()).toBe('Frachtdrohnen überall'),
    ],
  ])('a page asked for before %s took effect adds its replies and keeps the newer head', async (_, write, check) => {
    const { server, held } = heldServer({ thread: { mine: true }, replies: manyReplies(60) })
    const wrapper = await mountView(server)
    await write(wrapper)
    await more(wrapper).trigger('click')
    await flushPromises()
    held.writes[0]()
    await flushPromises()
    check(wrapper)
    held.more[0]()
    await flushPromises()
    check(wrapper)
    expect(wrapper.findAll('.thread-replies .post')).toHaveLength(60)
    expect(more(wrapper)).toBeUndefined()
  })

  it('a page asked for after the vote took effect brings the head it carries', async () => {
    const { server, held } = heldServer({ replies: manyReplies(60) })
    const wrapper = await mountView(server)
    await button(wrapper, 'Dafür stimmen').trigger('click')
    held.writes[0]()
    await flushPromises()
    server.state.thread.voteCount = 9
    await more(wrapper).trigger('click')
    held.more[0]()
    await flushPromises()
    expect(wrapper.find('.vote-count').text()).toBe('9')
  })
})
