import { mount } from '@vue/test-utils'
import { describe, expect, it } from 'vitest'
import ForumGate from '../../src/components/ForumGate.vue'
import ForumThreadRow from '../../src/components/ForumThreadRow.vue'
import IdeaStatusPill from '../../src/components/IdeaStatusPill.vue'
import RoadmapStatusIcon from '../../src/components/RoadmapStatusIcon.vue'

describe('RoadmapStatusIcon', () => {
  it.each([
    ['DONE', 'Fertig', 'rgb(52, 211, 153)', 'path'],
    ['IN_PROGRESS', 'In Arbeit', 'rgb(252, 211, 77)', 'circle'],
    ['PLANNED', 'Geplant', 'var(--accent)', 'circle[stroke-dasharray="2.5 2.5"]'],
    ['DROPPED', 'Verworfen', 'var(--accent)', 'circle[stroke-dasharray="2.5 2.5"]'],
  ])('%s is announced as "%s"', (status, label, colour, shape) => {
    const icon = mount(RoadmapStatusIcon, { props: { status } })
    expect(icon.attributes('role')).toBe('img')
    expect(icon.attributes('title')).toBe(label)
    expect(icon.attributes('aria-label')).toBe(label)
    expect(icon.element.style.color).toBe(colour)
    expect(icon.find(`svg[viewBox="0 0 20 20"] ${shape}`).exists()).toBe(true)
  })

  it('an unknown status draws the dashed circle without a label', () => {
    const icon = mount(RoadmapStatusIcon, { props: { status: 'ARCHIVED' } })
    expect(icon.attributes('title')).toBeUndefined()
    expect(icon.attributes('aria-label')).toBeUndefined()
    expect(icon.find('circle[stroke-dasharray="2.5 2.5"]').exists()).toBe(true)
  })
})

describe('IdeaStatusPill', () => {
  it.each([
    ['OPEN', 'open', 'Offen'],
    ['UNDER_REVIEW', 'under_review', 'Wird geprüft'],
    ['PLANNED', 'planned', 'Geplant'],
    ['DONE', 'done', 'Umgesetzt'],
    ['DECLINED', 'declined', 'Abgelehnt'],
  ])('%s carries the class %s and reads %s', (status, cls, label) => {
    const pill = mount(IdeaStatusPill, { props: { status } })
    expect(pill.classes()).toEqual(['idea-status', cls])
    expect(pill.text()).toBe(label)
  })
})

describe('ForumThreadRow', () => {
  const NOW = Date.now()
  const ago = (ms) => new Date(NOW - ms).toISOString()
  const thread = (extra = {}) => ({
    id: 42, slug: 'neue-karte', categorySlug: 'ideen', title: 'Neue Karte', author: { name: 'mira', team: false },
    state: 'VISIBLE', createdAt: ago(3 * 3600_000), lastActivityAt: ago(10 * 60_000), replyCount: 3, voteCount: 1,
    ideaStatus: null, pinned: false, locked: false, ...extra,
  })
  const row = (extra, props = {}) => mount(ForumThreadRow, { props: { thread: thread(extra), ...props } })
  const meta = (wrapper) => wrapper.find('.thread-meta').text().replace(/\s+/g, ' ')

  it('with replies tells the last answer; without them the creation time', () => {
    expect(meta(row({}))).toBe('von mira · letzte Antwort vor 10 Minuten')
    const fresh = row({ replyCount: 0 })
    expect(meta(fresh)).toBe('von mira · vor 3 Stunden')
    expect(fresh.find('time').attributes('datetime')).toBe(thread().createdAt)
    expect(fresh.find('.thread-replies').attributes('title')).toBe('0 Antworten')
    expect(row({}).find('.thread-replies').attributes('title')).toBe('3 Antworten')
  })

  it.each([
    [{ ideaStatus: 'OPEN' }, false],
    [{ ideaStatus: null }, false],
    [{ ideaStatus: 'PLANNED' }, true],
  ])('%j shows a status pill: %s', (extra, shown) => {
    expect(row(extra).findComponent(IdeaStatusPill).exists()).toBe(shown)
  })

  it('names deleted authors and posts, the team, the category, pins and locks', () => {
    expect(meta(row({ author: { name: null, team: false } }))).toMatch(/^von Gelöschtes Konto ·/)
    expect(row({ author: { name: null, team: false } }).find('em').text()).toBe('Gelöschtes Konto')
    expect(meta(row({ state: 'DELETED' }))).toMatch(/^Vom Verfasser gelöscht ·/)
    const team = row({ author: { name: 'Ada', team: true }, pinned: true, locked: true }, { categoryName: 'Ideen' })
    expect(meta(team)).toMatch(/^von Ada Entwickler in Ideen · letzte Antwort/)
    expect(team.find('.thread-team').attributes('title')).toBe('Gehört zum Team des Spiels')
    expect(team.find('.thread-head .thread-pill').text()).toBe('Angeheftet')
    expect(team.find('.thread-lock').attributes('aria-label')).toBe('Geschlossen')
  })

  it.each([
    [1, 'Stimme', '1 Stimme'],
    [0, 'Stimmen', '0 Stimmen'],
    [7, 'Stimmen', '7 Stimmen'],
  ])('with votes %d shows "%s"', (voteCount, word, title) => {
    const wrapper = row({ voteCount }, { showVotes: true })
    expect(wrapper.find('.thread-vote-count').text()).toBe(String(voteCount))
    expect(wrapper.find('.thread-vote-word').text()).toBe(word)
    expect(wrapper.find('.thread-votes').attributes('title')).toBe(title)
    expect(row({ voteCount }).find('.thread-votes').exists()).toBe(false)
  })

  it('a click emits open with the thread id', async () => {
    const wrapper = row({})
    await wrapper.trigger('click')
    expect(wrapper.emitted('open')).toEqual([[42]])
  })
})

describe('ForumGate', () => {
  it.each([
    ['NO_ACCESS', null, 'Schreiben und abstimmen können die Tester von Sternenfall.'],
    ['BLOCKED', '2025-03-02T17:30:00Z', 'Dein Konto ist im Forum bis 2. März 2025 um 18:30 Uhr gesperrt. Lesen kannst du weiter. Fragen dazu beantwortet das Team, wenn du ihm Feedback schickst.'],
    ['BLOCKED', null, 'Dein Konto ist im Forum vorübergehend gesperrt. Lesen kannst du weiter. Fragen dazu beantwortet das Team, wenn du ihm Feedback schickst.'],
    ['LOCKED', null, 'Das Thema ist geschlossen. Neue Antworten schreibt nur noch das Team.'],
    ['ARCHIVED', null, 'Auf dieses Thema kann niemand mehr antworten.'],
  ])('%s (until %s)', (reason, blockedUntil, text) => {
    expect(mount(ForumGate, { props: { reason, gameName: 'Sternenfall', blockedUntil } }).text()).toBe(text)
  })
})
