import { flushPromises } from '@vue/test-utils'
import { describe, expect, it } from 'vitest'
import NewsPanel from '../../src/components/NewsPanel.vue'
import { useScreens } from '../support/screens.js'

const game = { id: 1, slug: 'stern fall', name: 'Sternenfall' }
const entry = (n, extra = {}) => ({
  type: 'POST', slug: `beitrag-${n}`, title: `Beitrag ${n}`, summary: null, versionName: null, platforms: [],
  releaseNotes: null, date: `2025-01-${String(10 + n).padStart(2, '0')}T10:00:00Z`, ...extra,
})
const release = (version, notes, extra = {}) =>
  entry(0, { type: 'RELEASE', slug: null, title: null, versionName: version, releaseNotes: notes, ...extra })
const post = (slug) => ({
  slug, title: `Titel ${slug}`, summary: 'Kurz.', body: 'Der **Text**.', versionName: '1.2.0',
  platforms: ['linux', 'windows'], releaseNotes: '- Schneller', publishedAt: '2025-03-02T10:00:00Z', updatedAt: null,
})

const screens = useScreens()
const mountPanel = (props = {}, handlers = {}) =>
  screens.mountScreen(NewsPanel, { 'plugin:opener|open_url': () => null, app_website_url: () => 'https://q.example', ...handlers }, {
    props: { game, entries: [], total: 0, ...props },
  })
const more = (wrapper) => wrapper.find('.news-more')

describe('news list', () => {
  it.each([
    ['10 of 25 held', { entries: Array.from({ length: 10 }, (_, i) => entry(i)), total: 25 }, 'Ältere Neuigkeiten laden'],
    ['25 of 25 held', { entries: Array.from({ length: 25 }, (_, i) => entry(i % 10)), total: 25 }, null],
    ['a load error', { entries: [entry(1)], total: 25, loadError: 'Netz weg' }, null],
    ['a page loading', { entries: [entry(1)], total: 25, isLoading: true }, 'Lädt …'],
  ])('paging with %s', async (_, props, label) => {
    const wrapper = await mountPanel(props)
    expect(more(wrapper).exists()).toBe(label !== null)
    if (label === null) return
    expect(more(wrapper).text()).toBe(label)
    expect(more(wrapper).attributes('disabled') !== undefined).toBe(Boolean(props.isLoading))
    await more(wrapper).trigger('click')
    expect(wrapper.emitted('load-more')?.length ?? 0).toBe(props.isLoading ? 0 : 1)
  })

  it.each([
    [{ loadError: 'Netz weg', entries: [entry(1)] }, 'Netz weg', 1],
    [{ isLoading: true }, 'Lädt …', 0],
    [{}, 'Noch keine Neuigkeiten. Schau bald wieder vorbei.', 0],
  ])('status line for %j', async (props, text, cards) => {
    const wrapper = await mountPanel(props)
    expect(wrapper.find('.news-status').text()).toBe(text)
    expect(wrapper.findAll('.news-entry')).toHaveLength(cards)
  })

  it('marks only entries newer than seenBefore, and none without it', async () => {
    const entries = [entry(5), entry(3), entry(1)]
    const wrapper = await mountPanel({ entries, seenBefore: '2025-01-13T10:00:00Z' })
    expect(wrapper.findAll('.news-entry').map((card) => card.find('.tag.new').exists())).toEqual([true, false, false])
    await wrapper.setProps({ seenBefore: null })
    expect(wrapper.find('.tag.new').exists()).toBe(false)
  })

  it('shows release meta with platform names and offers the right action per entry', async () => {
    const entries = [
      release('1.2.0', '- Neu', { platforms: ['windows', 'linux'] }),
      entry(1, { releaseNotes: 'Notizen', versionName: '1.1.0' }),
      release('1.0.0', null),
      release(null, 'Notizen ohne Version'),
    ]
    const wrapper = await mountPanel({ entries, total: 4 })
    const cards = wrapper.findAll('.news-entry')
    expect(cards[0].find('.news-meta').text()).toBe('10. Januar 2025Version 1.2.0 für Windows und Linux')
    expect(cards[0].find('h2.entry-title').text()).toBe('Version 1.2.0 ist da')
    expect(cards.map((card) => card.findAll('.entry-action').map((b) => b.text()))).toEqual([
      ['Änderungen anzeigen'], ['Weiterlesen →'], [], [],
    ])
    expect(cards[1].find('button.entry-title').exists()).toBe(true)
  })

  it('two release entries with one version name are two rows that unfold and fold together', async () => {
    const wrapper = await mountPanel({ entries: [release('2.0', '- A'), release('2.0', '- A'), release('1.0', '- B')] })
    expect(wrapper.findAll('.news-entry')).toHaveLength(3)
    const toggles = () => wrapper.findAll('.entry-action')
    await toggles()[1].trigger('click')
    expect(toggles().map((t) => t.attributes('aria-expanded'))).toEqual(['true', 'true', 'false'])
    expect(wrapper.findAll('.entry-notes')).toHaveLength(2)
    expect(toggles()[0].text()).toBe('Änderungen ausblenden')
    await toggles()[0].trigger('click')
    expect(wrapper.findAll('.entry-notes')).toHaveLength(0)
  })
})

describe('single post', () => {
  function deferredPosts() {
    const asked = []
    const handlers = {
      api_get_news_post: ({ postSlug }) => new Promise((resolve, reject) => asked.push({ postSlug, resolve, reject })),
    }
    return { asked, handlers }
  }

  // Without a way back in between: only the request counter tells A's answer from B's.
  const shownPost = (wrapper) => (wrapper.find('.post-title').exists() ? wrapper.find('.post-title').text() : wrapper.find('.post-status').text())
  it.each([
    ['B first', [[1, 'Titel beitrag-2'], [0, 'Titel beitrag-2']]],
    ['A first', [[0, 'Lädt …'], [1, 'Titel beitrag-2']]],
  ])('post A then post B before A arrives shows only B, with %s arriving', async (_, steps) => {
    const { asked, handlers } = deferredPosts()
    const wrapper = await mountPanel({ entries: [entry(1), entry(2)], requestedPost: 'beitrag-1' }, handlers)
    await wrapper.setProps({ requestedPost: 'beitrag-2' })
    await flushPromises()
    expect(asked.map((a) => a.postSlug)).toEqual(['beitrag-1', 'beitrag-2'])
    for (const [index, shown] of steps) {
      asked[index].resolve(post(asked[index].postSlug))
      await flushPromises()
      expect(shownPost(wrapper)).toBe(shown)
    }
  })

  it('back while a post loads shows the list, and the late answer does not reopen it', async () => {
    const { asked, handlers } = deferredPosts()
    const wrapper = await mountPanel({ entries: [entry(1)] }, handlers)
    await wrapper.find('.entry-action').trigger('click')
    await wrapper.find('.news-back').trigger('click')
    asked[0].resolve(post('beitrag-1'))
    await flushPromises()
    expect(wrapper.find('.post').exists()).toBe(false)
    expect(wrapper.findAll('.news-entry')).toHaveLength(1)
  })

  it('a requested post opens at once and is handed back before it arrives, even when it then fails', async () => {
    const { asked, handlers } = deferredPosts()
    const wrapper = await mountPanel({ requestedPost: 'fahrplan' }, handlers)
    expect(wrapper.emitted('post-opened')).toHaveLength(1)
    expect(asked.map((a) => a.postSlug)).toEqual(['fahrplan'])
    expect(screens.commands('api_get_news_post')[0].args).toEqual({ gameSlug: 'stern fall', postSlug: 'fahrplan' })
    asked[0].reject('')
    await flushPromises()
    expect(wrapper.find('.post-status').text()).toBe('Beitrag konnte nicht geladen werden')
    await wrapper.find('.news-back').trigger('click')
    expect(wrapper.find('.page-title').text()).toBe('Neuigkeiten')
  })

  it('shows the post with its notes and opens its encoded address on the website', async () => {
    const wrapper = await mountPanel({ requestedPost: 'a/b' }, { api_get_news_post: ({ postSlug }) => post(postSlug) })
    expect(wrapper.find('.post-meta').text()).toBe('2. März 2025Version 1.2.0für Linux und Windows')
    expect(wrapper.find('.post-body strong').text()).toBe('Text')
    expect(wrapper.find('.post-notes-title').text()).toBe('Was sich in Version 1.2.0 ändert')
    await wrapper.find('.post-website').trigger('click')
    await flushPromises()
    expect(screens.commands('plugin:opener|open_url').map((c) => c.args.url)).toEqual([
      'https://q.example/spiele/stern%20fall/neuigkeiten/a%2Fb',
    ])
  })

  it('another game closes the post and folds the release notes', async () => {
    const wrapper = await mountPanel({ entries: [release('1.0', '- B'), entry(1)] }, { api_get_news_post: ({ postSlug }) => post(postSlug) })
    await wrapper.find('.entry-action').trigger('click')
    expect(wrapper.findAll('.entry-notes')).toHaveLength(1)
    await wrapper.findAll('.entry-action')[1].trigger('click')
    await flushPromises()
    expect(wrapper.find('.post-title').text()).toBe('Titel beitrag-1')
    await wrapper.setProps({ game: { ...game, id: 2 } })
    await flushPromises()
    expect(wrapper.find('.post').exists()).toBe(false)
    expect(wrapper.find('.entry-action').attributes('aria-expanded')).toBe('false')
    expect(wrapper.findAll('.entry-notes')).toHaveLength(0)
  })
})
