import { flushPromises } from '@vue/test-utils'
import { describe, expect, it } from 'vitest'
import { defineComponent, h } from 'vue'
import PollsSection from '../../src/components/PollsSection.vue'
import { formatClosingDay, participantsLabel, resultsVisibilityNote, votePercent } from '../../src/components/polls.js'
import { useOutboxes } from '../../src/composables/useOutboxes.js'
import { usePolls } from '../../src/composables/usePolls.js'
import { useScreens } from '../support/screens.js'

const options = [{ key: 'a', label: 'Alpha' }, { key: 'b', label: 'Beta' }, { key: 'c', label: 'Gamma' }]
const poll = (key, extra = {}) => ({
  key, question: `Frage ${key}?`, description: null, kind: 'SINGLE', allowComment: false, opensAt: null, closesAt: null,
  open: true, trigger: null, answered: false, dismissed: false, options, results: null, resultsVisibility: 'AFTER_ANSWER', ...extra,
})
const results = (participants, votes) => ({
  participants, options: options.map((option, i) => ({ ...option, votes: votes[i] ?? 0 })),
})

describe('poll wording', () => {
  it.each([
    [3, 4, 75], [0, 0, 0], [1, 3, 33], [1, 8, 13], [5, -1, 0],
  ])('%d of %d participants is %d %', (votes, participants, percent) => {
    expect(votePercent(votes, participants)).toBe(percent)
  })

  it('labels participants, visibilities and the closing day', () => {
    expect([0, 1, 5].map(participantsLabel)).toEqual([
      'Noch niemand hat teilgenommen', '1 Person hat teilgenommen', '5 Personen haben teilgenommen',
    ])
    expect(['AFTER_ANSWER', 'AFTER_CLOSE', 'HIDDEN'].map(resultsVisibilityNote)).toEqual([
      'Danach siehst du, wie die anderen abgestimmt haben.',
      'Das Ergebnis siehst du, sobald die Umfrage endet.',
      'Das Ergebnis sieht nur das Team.',
    ])
  })

  // The tests run in Europe/Berlin (see the vitest configuration), where July is at +02:00.
  it.each([
    ['local midnight of 1 July', '2025-07-01T00:00:00+02:00', '30. Juni'],
    ['one second after it', '2025-07-01T00:00:01+02:00', '1. Juli'],
    ['midnight UTC, 02:00 local', '2025-07-01T00:00:00Z', '1. Juli'],
    ['an unreadable time', 'bald', ''],
  ])('the closing day of %s reads %j', (_, closesAt, text) => {
    expect(new Date(2025, 6, 1).getTimezoneOffset()).toBe(-120)
    expect(formatClosingDay(closesAt)).toBe(text)
  })
})

describe('polls section', () => {
  const screens = useScreens()
  // The block as the game page hosts it: the page's poll list, loaded from `handlers`.
  // `polls` is the list or a function that gives the list of each load.
  let feed = null
  const Host = defineComponent({
    setup() {
      feed = usePolls(useOutboxes())
      feed.load(3)
      return () => h(PollsSection, { gameId: 3, polls: feed.polls.value })
    },
  })
  const mountSection = (polls, handlers = {}) =>
    screens.mountScreen(Host, { api_get_polls: typeof polls === 'function' ? polls : () => polls, ...handlers })
  const cards = (wrapper) => wrapper.findAll('.poll-card')

  it('a poll with a trigger only shows no block', async () => {
    const wrapper = await mountSection([poll('t', { trigger: 'AFTER_SESSION' })])
    expect(wrapper.find('.polls').exists()).toBe(false)
  })

  it('lists open, then dismissed on request, then results, each poll once', async () => {
    const wrapper = await mountSection([
      poll('r', { open: false, answered: true, results: results(4, [3, 1, 0]), kind: 'MULTIPLE' }),
      poll('o', { closesAt: '2025-07-01T00:00:00Z' }),
      poll('d', { dismissed: true, results: results(2, [1, 1, 0]) }),
      poll('t', { trigger: 'AFTER_SESSION' }),
    ])
    expect(cards(wrapper).map((c) => c.find('.poll-question').text())).toEqual(['Frage o?', 'Frage r?'])
    const toggle = wrapper.find('.polls-head .btn-link')
    expect(toggle.text()).toBe('1 ausgeblendete Umfrage')
    await toggle.trigger('click')
    expect(toggle.text()).toBe('Ausgeblendete verbergen')
    expect(cards(wrapper).map((c) => c.find('.poll-question').text())).toEqual(['Frage o?', 'Frage d?', 'Frage r?'])
    // The dismissed poll can still be answered, but not put aside again.
    expect(cards(wrapper)[1].find('form').exists()).toBe(true)
    expect(cards(wrapper)[1].findAll('.btn-link')).toHaveLength(0)
    const closed = cards(wrapper)[2]
    expect(closed.find('.poll-meta').text()).toBe('UmfrageBeendet')
    expect(closed.findAll('.result-percent').map((p) => p.text())).toEqual(['75 %', '25 %', '0 %'])
    expect(closed.find('[role="progressbar"]').attributes()).toMatchObject({ 'aria-label': 'Alpha', 'aria-valuenow': '75' })
    expect(closed.find('.poll-footer').text()).toBe('4 Personen haben teilgenommen · mehrere Antworten je Person · Du hast teilgenommen')
  })

  it('a single choice replaces the choice; answering AFTER_CLOSE here shows the thanks and its note', async () => {
    let list = [poll('s', { resultsVisibility: 'AFTER_CLOSE', allowComment: true })]
    const wrapper = await mountSection(() => list, {
      api_answer_poll: ({ pollKey }) => poll(pollKey, { answered: true, resultsVisibility: 'AFTER_CLOSE', allowComment: true }),
    })
    const submit = () => wrapper.find('button[type="submit"]')
    expect(submit().attributes('disabled')).toBeDefined()
    expect(wrapper.find('.poll-note').text()).toBe(
      'Deine Antwort ist anonym: Das Team sieht nur, wie oft jede Antwort gewählt wurde, und deinen Text ohne Namen. Ändern kannst du sie danach nicht. Das Ergebnis siehst du, sobald die Umfrage endet.',
    )
    const radios = wrapper.findAll('input[type="radio"]')
    expect(radios[0].attributes('name')).toBe('poll-s')
    await radios[0].setValue(true)
    await radios[1].setValue(true)
    expect(wrapper.findAll('.poll-option.chosen').map((o) => o.text())).toEqual(['Beta'])
    await wrapper.find('textarea').setValue('   ')
    await wrapper.find('form').trigger('submit')
    await flushPromises()
    expect(screens.commands('api_answer_poll')[0].args).toEqual({ gameId: 3, pollKey: 's', options: ['b'], comment: null })
    expect(wrapper.find('.poll-thanks').text()).toBe('Danke, deine Antwort ist gezählt. Das Ergebnis siehst du, sobald die Umfrage endet.')
    expect(wrapper.find('.poll-results').exists()).toBe(false)
    // Answered here: no "Du hast teilgenommen" once a later load brings results.
    list = [poll('s', { answered: true, resultsVisibility: 'AFTER_CLOSE', results: results(1, [0, 1, 0]) })]
    await feed.load(3)
    await flushPromises()
    expect(wrapper.findAll('.poll-card')).toHaveLength(1)
    expect(wrapper.find('.poll-footer').text()).toBe('1 Person hat teilgenommen · Zwischenstand')
  })

  it('a failed answer keeps the form filled and reloads once', async () => {
    const wrapper = await mountSection([poll('m', { kind: 'MULTIPLE', allowComment: true })], {
      api_answer_poll: () => Promise.reject('Die Umfrage ist beendet'),
    })
    const boxes = wrapper.findAll('input[type="checkbox"]')
    await boxes[2].setValue(true)
    await boxes[0].setValue(true)
    await wrapper.find('textarea').setValue('Mehr davon')
    await wrapper.find('form').trigger('submit')
    await flushPromises()
    expect(screens.commands('api_answer_poll')[0].args.options).toEqual(['c', 'a'])
    expect(screens.commands('api_get_polls')).toHaveLength(2)
    expect(wrapper.find('.poll-error').text()).toBe('Die Umfrage ist beendet')
    expect(wrapper.findAll('input[type="checkbox"]').map((b) => b.element.checked)).toEqual([true, false, true])
    expect(wrapper.find('textarea').element.value).toBe('Mehr davon')
    expect(wrapper.find('button[type="submit"]').text()).toBe('Antworten')
  })

  it('dismissing moves the poll aside; a failed dismissal only shows its text', async () => {
    let fail = true
    const wrapper = await mountSection([poll('x')], {
      api_dismiss_poll: () => (fail ? Promise.reject('') : null),
    })
    await wrapper.find('.poll-actions .btn-link').trigger('click')
    await flushPromises()
    expect(wrapper.find('.poll-error').text()).toBe('Umfrage konnte nicht ausgeblendet werden')
    expect(screens.commands('api_get_polls')).toHaveLength(1)
    fail = false
    await wrapper.find('.poll-actions .btn-link').trigger('click')
    await flushPromises()
    expect(feed.polls.value).toMatchObject([{ key: 'x', dismissed: true }])
    expect(wrapper.findAll('.poll-card')).toHaveLength(0)
    expect(wrapper.find('.polls-head .btn-link').text()).toBe('1 ausgeblendete Umfrage')
  })

  it('an open poll closing at local midnight of 1 July reads "Läuft bis 30. Juni"', async () => {
    const wrapper = await mountSection([poll('o', { closesAt: '2025-07-01T00:00:00+02:00' })])
    expect(wrapper.find('.poll-meta').text()).toBe('UmfrageLäuft bis 30. Juni')
    expect(wrapper.find('.poll-meta .tag').classes()).toContain('new')
  })
})
