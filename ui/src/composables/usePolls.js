// The game's polls as the game page holds them: the newest load wins, a failed load keeps
// the list. Answers and dismissals are sent from here rather than from the card that was
// clicked: the player may leave the overview while one is on its way, which removes the card,
// and its outcome must still reach the list. An outcome also wins over every list load that
// started before it arrived, since such a list may still show the poll unanswered.

import { reactive, ref } from 'vue'
import { launcherService } from '../launcherService.js'
import { latestRequest } from './latestRequest.js'

/** Under this key the game page hands its polls to the polls block and its cards. */
export const pollFeedKey = Symbol('pollFeed')

export function usePolls() {
  const polls = ref([])
  const requests = latestRequest()
  let lastLoad = 0
  // The game the list belongs to; an outcome for another game changes nothing.
  let listGame = null
  // Per poll key, what its card shows while a send is on its way or after one failed:
  // { state: 'answering' | 'dismissing' | null, options, comment, error }.
  const forms = reactive(new Map())
  // { gameId, key } of each answer that arrived, in order, so that a polls block can tell
  // the answers of its own lifetime.
  const answers = ref([])

  async function load(gameId) {
    if (gameId !== listGame) {
      listGame = gameId
      polls.value = []
      forms.clear()
    }
    const isCurrent = requests.start()
    lastLoad = Date.now()
    try {
      const answer = await launcherService.getPolls(gameId)
      if (isCurrent()) polls.value = answer
    } catch (error) {
      console.warn('Umfragen nicht geladen:', error)
    }
  }

  function replace(poll) {
    polls.value = polls.value.map((entry) => (entry.key === poll.key ? poll : entry))
  }

  // Sends one answer or dismissal; `apply` takes the service's answer into the list.
  async function send(gameId, key, state, form, request, apply, fallback) {
    const draft = { options: [...(form.options ?? [])], comment: form.comment ?? '' }
    forms.set(key, { state, ...draft, error: null })
    try {
      const answer = await request()
      if (gameId !== listGame) return
      forms.delete(key)
      requests.drop()
      apply(answer)
    } catch (failure) {
      if (gameId !== listGame) return
      forms.set(key, { state: null, ...draft, error: failure?.message || fallback })
      throw failure
    }
  }

  /** Answers a poll with the chosen option keys and the comment of `form`. */
  function answer(gameId, key, form) {
    return send(
      gameId,
      key,
      'answering',
      form,
      () => launcherService.answerPoll(gameId, key, [...form.options], form.comment),
      (poll) => {
        answers.value = [...answers.value, { gameId, key }]
        replace(poll)
      },
      'Antwort konnte nicht gesendet werden',
    ).catch(() => {
      // Refused or failed: the poll may have closed or been answered elsewhere meanwhile.
      if (gameId === listGame) load(gameId)
    })
  }

  /** Puts a poll aside; `form` is what its card holds, kept should the dismissal fail. */
  function dismiss(gameId, key, form = {}) {
    return send(
      gameId,
      key,
      'dismissing',
      form,
      () => launcherService.dismissPoll(gameId, key),
      () => {
        const poll = polls.value.find((entry) => entry.key === key)
        if (poll) replace({ ...poll, dismissed: true })
      },
      'Umfrage konnte nicht ausgeblendet werden',
    ).catch(() => {})
  }

  /** What the card of `key` shows of a send on its way or a failed one, or null. */
  const formOf = (key) => forms.get(key) ?? null

  const msSinceLoad = () => Date.now() - lastLoad

  return { polls, answers, load, answer, dismiss, formOf, msSinceLoad }
}
