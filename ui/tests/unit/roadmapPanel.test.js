import { flushPromises } from '@vue/test-utils'
import { describe, expect, it } from 'vitest'
import RoadmapPanel from '../../src/components/RoadmapPanel.vue'
import { useScreens } from '../support/screens.js'

const game = { id: 1, slug: 'sternenfall', name: 'Sternenfall' }
const idea = (threadId, voteCount, title = `Idee ${threadId}`) => ({ threadId, slug: `idee-${threadId}`, title, voteCount })
const item = (key, status, ideas = []) => ({ key, title: `Punkt ${key}`, description: null, status, ideas })
const milestone = (key, status, extra = {}) => ({
  key, title: `Meilenstein ${key}`, target: null, description: null, versionName: null, items: [], status, ...extra,
})
const roadmapOf = (milestones, later = [], updatedAt = null) => ({ milestones, later, updatedAt })

const screens = useScreens()
const mountPanel = (props = {}) =>
  screens.mountScreen(RoadmapPanel, { 'plugin:opener|open_url': () => null, app_website_url: () => 'https://q.example' }, {
    props: { game, ...props },
  })
const sectionIds = (wrapper) => wrapper.findAll('section').map((s) => s.attributes('aria-labelledby'))

describe('roadmap panel', () => {
  it.each([
    ['no milestones and no later items', roadmapOf([]), true, []],
    ['only dropped milestones', roadmapOf([milestone('x', 'DROPPED')]), false, []],
    ['in progress only', roadmapOf([milestone('a', 'IN_PROGRESS')]), false, ['roadmap-now']],
    ['planned only', roadmapOf([milestone('a', 'PLANNED')]), false, ['roadmap-next']],
    [
      'every status',
      roadmapOf([milestone('d', 'DONE'), milestone('n', 'IN_PROGRESS'), milestone('p', 'PLANNED')], [item('l', 'PLANNED')]),
      false,
      ['roadmap-done', 'roadmap-now', 'roadmap-next', 'roadmap-later'],
    ],
  ])('%s', async (_, roadmap, emptyNote, sections) => {
    const wrapper = await mountPanel({ roadmap })
    const note = wrapper.findAll('.roadmap-sections > p.text-muted')
    expect(note.map((p) => p.text())).toEqual(emptyNote ? ['Die Roadmap ist noch leer. Schau bald wieder vorbei.'] : [])
    expect(sectionIds(wrapper)).toEqual(sections)
  })

  it.each([
    [{ versionName: '2.0', target: 'Sommer' }, 'Version 2.0'],
    [{ target: 'Sommer 2025' }, 'Sommer 2025'],
    [{}, ''],
  ])('a done block with %j reads "%s" at its end', async (extra, end) => {
    const wrapper = await mountPanel({ roadmap: roadmapOf([milestone('d', 'DONE', extra)]) })
    expect(wrapper.find('.done-end').text()).toBe(end)
    expect(wrapper.find('.done-end .chevron').exists()).toBe(true)
  })

  it('shows the progress line, vote labels and emits open-idea for each idea, repeated ones too', async () => {
    const items = [item('a', 'DONE'), item('b', 'IN_PROGRESS', [idea(7, 1), idea(7, 1), idea(8, 0)]), item('c', 'PLANNED')]
    const roadmap = roadmapOf([milestone('n', 'IN_PROGRESS', { items }), milestone('p', 'PLANNED')], [], '2025-03-01T12:00:00Z')
    const wrapper = await mountPanel({ roadmap })
    expect(wrapper.find('.page-meta').text()).toBe('Zuletzt aktualisiert am 1. März 2025')
    expect(wrapper.find('.progress-line').text()).toBe('1 von 3 fertig')
    // A milestone without items has no progress line.
    expect(wrapper.findAll('.progress-line')).toHaveLength(1)
    expect(wrapper.findAll('.ideas-list li').map((li) => li.text())).toEqual([
      'Idee 7 · 1 Stimme', 'Idee 7 · 1 Stimme', 'Idee 8 · 0 Stimmen',
    ])
    for (const button of wrapper.findAll('.idea-link')) await button.trigger('click')
    expect(wrapper.emitted('open-idea')).toEqual([[7], [7], [8]])
  })

  it('words the later grid and the done block ideas as one line each', async () => {
    const roadmap = roadmapOf(
      [milestone('d', 'DONE', { items: [item('x', 'DONE', [idea(1, 2, 'Eins'), idea(2, 1, 'Zwei')])] })],
      [item('l', 'PLANNED', [idea(3, 3, 'Drei'), idea(4, 1, 'Vier')])],
    )
    const wrapper = await mountPanel({ roadmap })
    expect(wrapper.find('.idea-line').text()).toBe('Aus der Community: Drei (3 Stimmen) ,Vier (1 Stimme)')
    expect(wrapper.find('.idea-line').element.textContent).toBe('Aus der Community: Drei (3 Stimmen) ,Vier (1 Stimme) ')
    expect(wrapper.find('.done-items li').element.textContent.trim()).toBe('Punkt x · aus der Community: Eins, Zwei')
  })

  it.each([
    [{ loadError: 'Kaputt', roadmap: roadmapOf([milestone('a', 'PLANNED')]) }, 'Kaputt', false],
    [{ isLoading: true }, 'Lädt …', false],
    [{ isLoading: true, roadmap: roadmapOf([milestone('a', 'PLANNED')]) }, null, true],
  ])('status with %j', async (props, text, sections) => {
    const wrapper = await mountPanel(props)
    const status = wrapper.find('.roadmap-panel > p')
    expect(status.exists() ? status.text() : null).toBe(text)
    expect(wrapper.find('.roadmap-sections').exists()).toBe(sections)
  })

  it('opens the roadmap on the website, also after a failed load', async () => {
    const wrapper = await mountPanel({ loadError: 'Kaputt', game: { ...game, slug: 'stern/fall' } })
    await wrapper.find('.page-head .btn-secondary').trigger('click')
    await flushPromises()
    expect(screens.commands('plugin:opener|open_url')[0].args.url).toBe('https://q.example/spiele/stern%2Ffall/roadmap')
  })
})
