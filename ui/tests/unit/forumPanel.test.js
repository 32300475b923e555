import { flushPromises } from '@vue/test-utils'
import { describe, expect, it } from 'vitest'
import ForumNewThread from '../../src/components/ForumNewThread.vue'
import ForumPanel from '../../src/components/ForumPanel.vue'
import ForumThreadView from '../../src/components/ForumThreadView.vue'
import { pending } from '../support/fakeNative.js'
import { useScreens } from '../support/screens.js'

const screens = useScreens()
const game = { id: 1, slug: 'sternenfall', name: 'Sternenfall' }
const category = (slug, kind, extra = {}) => ({
  slug, name: slug === 'ideen' ? 'Ideen' : 'Allgemein', description: 'Beschreibung', kind, threadCount: 30, lastActivityAt: null, ...extra,
})
const summary = (id, extra = {}) => ({
  id, slug: `thema-${id}`, categorySlug: 'ideen', title: `Thema ${id}`, author: { name: 'mira', team: false }, state: 'VISIBLE',
  createdAt: '2025-03-01T09:00:00Z', lastActivityAt: '2025-03-01T09:00:00Z', replyCount: 0, voteCount: 0, ideaStatus: null,
  pinned: false, locked: false, ...extra,
})
const me = (extra = {}) => ({ username: 'ada', team: false, canWrite: true, reason: null, blockedUntil: null, hasPosted: true, ...extra })
const threadPage = (id) => ({
  thread: {
    id, slug: `thema-${id}`, category: { slug: 'ideen', name: 'Ideen', kind: 'IDEAS' }, title: `Thema ${id}`, body: 'Text',
    createdAt: '2025-03-01T09:00:00Z', editedAt: null, replyCount: 0, voteCount: 0, pinned: false, locked: false, mine: false,
    moderationReason: null, ideaStatus: null, roadmapItem: null, state: 'VISIBLE', author: { name: 'mira', team: false },
  },
  replies: [], page: 0, size: 50, total: 0, viewer: { canReply: true, cannotReplyReason: null, canVote: true, voted: false },
})

/** Handlers of the forum commands; a category holds `count` threads, paged as asked. */
function forumHandlers({ count = 30, rights = me(), latest = [summary(1, { categorySlug: 'allgemein' }), summary(2, { categorySlug: 'weg' })], ...overrides } = {}) {
  const categories = [category('ideen', 'IDEAS'), category('allgemein', 'DISCUSSION', { lastActivityAt: new Date().toISOString() })]
  return {
    app_website_url: () => 'https://quorvel.example',
    'plugin:opener|open_url': () => null,
    api_get_forum: () => ({ categories, latest }),
    api_get_forum_me: () => rights,
    api_get_forum_category: ({ category: slug, page, size }) => ({
      category: categories.find((entry) => entry.slug === slug),
      threads: Array.from({ length: count }, (_, index) => summary(index + 1)).slice(page * size, page * size + size),
      sort: 'activity', page, size, total: count,
    }),
    api_get_forum_thread: ({ threadId }) => threadPage(threadId),
    ...overrides,
  }
}

const mountPanel = (handlers = forumHandlers(), props = {}) =>
  screens.mountScreen(ForumPanel, handlers, { props: { game, openThread: null, ...props } })
const button = (wrapper, text) => wrapper.findAll('button').find((b) => b.text() === text)
const buttonStarting = (wrapper, text) => wrapper.findAll('button').find((b) => b.text().startsWith(text))
const openIdeas = async (wrapper) => {
  await wrapper.findAll('.category-card')[0].trigger('click')
  await flushPromises()
}

describe('ForumPanel overview', () => {
  it('shows categories and the newest threads, named by their category where it is known', async () => {
    const wrapper = await mountPanel()
    expect(wrapper.classes()).toContain('forum-panel')
    const cards = wrapper.findAll('.category-card')
    expect(cards.map((card) => card.find('.category-name').text())).toEqual(['Ideen', 'Allgemein'])
    expect(cards[0].classes()).toContain('ideas')
    expect(cards[0].find('.category-meta').text()).toBe('30 Themen')
    expect(cards[1].find('.category-meta').text().replace(/\s+/g, ' ')).toMatch(/^30 Themen · zuletzt aktiv (gerade eben|vor)/)
    const metas = wrapper.findAll('.forum-latest-list .thread-meta').map((meta) => meta.text().replace(/\s+/g, ' '))
    expect(metas[0]).toMatch(/ in Allgemein ·/)
    expect(metas[1]).not.toMatch(/ in /)
    expect(button(wrapper, 'Neues Thema')).toBeTruthy()
  })

  it.each([
    [me({ canWrite: false, reason: 'NO_ACCESS' }), false, 'Schreiben und abstimmen können die Tester von Sternenfall.'],
    [me({ canWrite: false, reason: null }), false, null],
    [me(), true, null],
  ])('rights %j: button %s, gate %s', async (rights, hasButton, gate) => {
    const wrapper = await mountPanel(forumHandlers({ rights }))
    expect(Boolean(button(wrapper, 'Neues Thema'))).toBe(hasButton)
    expect(wrapper.find('.forum-gate').exists() ? wrapper.find('.forum-gate').text() : null).toBe(gate)
  })

  it('an empty overview invites the first thread; a failed one shows its error under the head', async () => {
    const empty = await mountPanel(forumHandlers({ latest: [] }))
    expect(empty.text()).toContain('Noch keine Themen. Fang gern das erste an.')
    const failed = await mountPanel(forumHandlers({ api_get_forum: () => Promise.reject('Server nicht erreichbar') }))
    expect(failed.find('.text-error').text()).toBe('Server nicht erreichbar')
    expect(failed.find('.category-grid').exists()).toBe(false)
    expect(button(failed, 'Neues Thema')).toBeTruthy()
  })

  it('opens the forum on the website with the game slug as one encoded segment', async () => {
    const wrapper = await mountPanel(forumHandlers(), { game: { ...game, slug: 'stern/fall' } })
    await button(wrapper, 'Auf der Website öffnen').trigger('click')
    await flushPromises()
    expect(screens.commands('plugin:opener|open_url').map((call) => call.args.url)).toEqual([
      'https://quorvel.example/spiele/stern%2Ffall/forum',
    ])
  })
})

describe('ForumPanel category', () => {
  it('30 threads come in pages of 25 with "Mehr laden (25 von 30)"', async () => {
    const wrapper = await mountPanel()
    await openIdeas(wrapper)
    expect(wrapper.findAll('.thread-row')).toHaveLength(25)
    expect(screens.commands('api_get_forum_category').map((call) => call.args)).toEqual([
      { gameSlug: 'sternenfall', category: 'ideen', sort: 'activity', page: 0, size: 25 },
    ])
    const more = buttonStarting(wrapper, 'Mehr laden')
    expect(more.text()).toBe('Mehr laden (25 von 30)')
    expect(wrapper.find('.forum-toolbar').text()).toContain('30 Themen')
    await more.trigger('click')
    await flushPromises()
    expect(screens.commands('api_get_forum_category').at(-1).args).toMatchObject({ page: 1, size: 25 })
    expect(wrapper.findAll('.thread-row')).toHaveLength(30)
    expect(buttonStarting(wrapper, 'Mehr laden')).toBeUndefined()
  })

  it('offers "Meiste Stimmen" only for ideas and resets the sort when another category opens', async () => {
    const wrapper = await mountPanel()
    await openIdeas(wrapper)
    const sorts = () => wrapper.findAll('[aria-label="Sortierung"] button').map((b) => b.text())
    expect(sorts()).toEqual(['Aktivität', 'Neueste', 'Meiste Stimmen'])
    await button(wrapper, 'Meiste Stimmen').trigger('click')
    await flushPromises()
    expect(button(wrapper, 'Meiste Stimmen').attributes('aria-pressed')).toBe('true')
    expect(screens.commands('api_get_forum_category').at(-1).args.sort).toBe('votes')
    await button(wrapper, 'Forum').trigger('click')
    await wrapper.findAll('.category-card')[1].trigger('click')
    await flushPromises()
    expect(sorts()).toEqual(['Aktivität', 'Neueste'])
    expect(screens.commands('api_get_forum_category').at(-1).args).toMatchObject({ category: 'allgemein', sort: 'activity' })
  })

  it('a sort change while "more" is under way drops the older answer', async () => {
    const waiting = []
    const base = forumHandlers()
    const wrapper = await mountPanel({
      ...base,
      api_get_forum_category: (args) =>
        waiting.length === 0 && args.page === 0 && args.sort === 'activity'
          ? base.api_get_forum_category(args)
          : new Promise((resolve) => waiting.push({ args, resolve: () => resolve(base.api_get_forum_category(args)) })),
    })
    await openIdeas(wrapper)
    await buttonStarting(wrapper, 'Mehr laden').trigger('click')
    await flushPromises()
    await button(wrapper, 'Neueste').trigger('click')
    await flushPromises()
    expect(wrapper.find('.forum-category').text()).toContain('Lädt …')
    expect(waiting.map((entry) => [entry.args.sort, entry.args.page])).toEqual([['activity', 1], ['new', 0]])
    waiting[0].resolve()
    await flushPromises()
    expect(wrapper.findAll('.thread-row')).toHaveLength(0)
    expect(wrapper.find('.forum-category').text()).toContain('Lädt …')
    waiting[1].resolve()
    await flushPromises()
    expect(wrapper.findAll('.thread-row')).toHaveLength(25)
    expect(buttonStarting(wrapper, 'Mehr laden').text()).toBe('Mehr laden (25 von 30)')
  })

  it('a failed page keeps what was loaded and the button to try again', async () => {
    const base = forumHandlers()
    const wrapper = await mountPanel({
      ...base,
      api_get_forum_category: (args) => (args.page === 0 ? base.api_get_forum_category(args) : Promise.reject('')),
    })
    await openIdeas(wrapper)
    await buttonStarting(wrapper, 'Mehr laden').trigger('click')
    await flushPromises()
    expect(wrapper.find('.text-error').text()).toBe('Themen konnten nicht geladen werden')
    expect(buttonStarting(wrapper, 'Mehr laden').text()).toBe('Mehr laden (25 von 30)')
  })
})

describe('ForumPanel navigation', () => {
  it('a thread opened from the roadmap goes back with open-roadmap and no reload', async () => {
    const wrapper = await mountPanel(forumHandlers(), { openThread: 7, openThreadFrom: 'roadmap' })
    expect(wrapper.emitted('thread-opened')).toHaveLength(1)
    const view = wrapper.findComponent(ForumThreadView)
    expect(view.props()).toMatchObject({ threadId: 7, origin: 'roadmap' })
    view.vm.$emit('changed')
    await button(wrapper, '← Zurück zur Roadmap').trigger('click')
    await flushPromises()
    expect(wrapper.emitted('open-roadmap')).toHaveLength(1)
    expect(wrapper.find('.forum-overview').exists()).toBe(true)
    expect(screens.commands('api_get_forum')).toHaveLength(1)
  })

  it.each([
    [false, 1, 1],
    [true, 2, 2],
  ])('back to a category after a change %s reloads the overview %d and the category %d times', async (changed, overviews, pages) => {
    const wrapper = await mountPanel()
    await openIdeas(wrapper)
    await wrapper.find('.thread-row').trigger('click')
    await flushPromises()
    const view = wrapper.findComponent(ForumThreadView)
    expect(view.props('origin')).toBe('category')
    if (changed) view.vm.$emit('changed')
    view.vm.$emit('back')
    await flushPromises()
    expect(wrapper.find('.forum-category').exists()).toBe(true)
    expect(screens.commands('api_get_forum')).toHaveLength(overviews)
    expect(screens.commands('api_get_forum_category')).toHaveLength(pages)
  })

  it('a thread created from a category reloads it, marks the first post and opens with that origin', async () => {
    const created = threadPage(99).thread
    const wrapper = await mountPanel(forumHandlers({ rights: me({ hasPosted: false }), api_create_forum_thread: () => created }))
    await openIdeas(wrapper)
    await button(wrapper, 'Idee vorschlagen').trigger('click')
    const form = wrapper.findComponent(ForumNewThread)
    expect(form.props('initialCategory')).toBe('ideen')
    form.vm.$emit('created', created)
    await flushPromises()
    expect(screens.commands('api_get_forum')).toHaveLength(2)
    expect(screens.commands('api_get_forum_category')).toHaveLength(2)
    const view = wrapper.findComponent(ForumThreadView)
    expect(view.props()).toMatchObject({ threadId: 99, origin: 'category' })
    expect(view.props('me').hasPosted).toBe(true)
  })

  it.each([
    [-300, 1000 - 300 - 56],
    [40, 1000],
  ])('opening a category with the panel top at %d px scrolls the game page to %d', async (top, scrolled) => {
    const page = document.createElement('div')
    page.className = 'game-page'
    document.body.append(page)
    const wrapper = await screens.mountScreen(ForumPanel, forumHandlers(), { props: { game, openThread: null }, attachTo: page })
    page.scrollTop = 1000
    page.getBoundingClientRect = () => ({ top: 0 })
    wrapper.element.getBoundingClientRect = () => ({ top })
    await openIdeas(wrapper)
    expect(page.scrollTop).toBe(scrolled)
  })

  it('a category named "Roadmap" leads back to itself, not to the roadmap', async () => {
    const base = forumHandlers()
    const roadmapCategory = category('ideen', 'IDEAS', { name: 'Roadmap' })
    const wrapper = await mountPanel({
      ...base,
      api_get_forum: () => ({ categories: [roadmapCategory], latest: [] }),
      api_get_forum_category: (args) => ({ ...base.api_get_forum_category(args), category: roadmapCategory }),
    })
    await openIdeas(wrapper)
    await wrapper.find('.thread-row').trigger('click')
    await flushPromises()
    expect(button(wrapper, '← Zurück zur Roadmap')).toBeUndefined()
    wrapper.findComponent(ForumThreadView).vm.$emit('back')
    await flushPromises()
    expect(wrapper.emitted('open-roadmap')).toBeUndefined()
    expect(wrapper.find('.forum-category .page-title').text()).toBe('Roadmap')
  })

  it('rights that arrive after an overview reload began still count', async () => {
    const rights = []
    const wrapper = await mountPanel({ ...forumHandlers(), api_get_forum_me: () => new Promise((resolve) => rights.push(resolve)) })
    // A change in a thread, then back: the overview is loaded again while the rights are on their way.
    await wrapper.find('.forum-latest-list .thread-row').trigger('click')
    await flushPromises()
    const view = wrapper.findComponent(ForumThreadView)
    view.vm.$emit('changed')
    view.vm.$emit('back')
    await flushPromises()
    expect(screens.commands('api_get_forum')).toHaveLength(2)
    rights[0](me({ canWrite: false, reason: 'BLOCKED' }))
    await flushPromises()
    expect(wrapper.find('.forum-gate').exists()).toBe(true)
    expect(screens.commands('api_get_forum_me')).toHaveLength(1)
  })

  it('a game change drops the old answers and loads the new game', async () => {
    const answers = { sternenfall: [], kartograph: [] }
    const wrapper = await mountPanel({
      ...forumHandlers(),
      api_get_forum: ({ gameSlug }) => new Promise((resolve) => answers[gameSlug].push(resolve)),
      api_get_forum_me: ({ gameSlug }) => (gameSlug === 'sternenfall' ? pending() : me({ username: 'kai' })),
    })
    await wrapper.setProps({ game: { ...game, slug: 'kartograph', name: 'Kartograph' } })
    await flushPromises()
    answers.kartograph[0]({ categories: [category('allgemein', 'DISCUSSION')], latest: [] })
    await flushPromises()
    answers.sternenfall[0]({ categories: [category('ideen', 'IDEAS')], latest: [] })
    await flushPromises()
    expect(wrapper.findAll('.category-name').map((name) => name.text())).toEqual(['Allgemein'])
    expect(wrapper.text()).toContain('alles rund um Kartograph')
  })
})
