// The game's polls as the game page holds them: the newest load wins, a failed load keeps
// the list. Answers and dismissals go through the game's outbox (useOutboxes.js), so their
// outcome reaches this list even when the card that sent them is gone, or the page that held
// it (this list then belongs to a page made anew). An outcome voids the loads that started
// before it was sent, since their list may still show the poll unanswered; a load started
// after it counts.

import { ref } from 'vue'
import { launcherService } from '../launcherService.js'
import { latestRequest } from './latestRequest.js'
import { onOutcome } from './useOutboxes.js'

export function usePolls(outboxes) {
  const polls = ref([])
  const requests = latestRequest()
  let lastLoad = 0
  // Loads stamped up to this value started before a send whose outcome has arrived.
  let voidedThrough = 0
  // The game the list belongs to; an outcome for another game changes nothing.
  let listGame = null

  async function load(gameId) {
    if (gameId !== listGame) {
      listGame = gameId
      polls.value = []
    }
    const isCurrent = requests.start()
    const started = outboxes.stamp()
    lastLoad = Date.now()
    try {
      const answer = await launcherService.getPolls(gameId)
      if (isCurrent() && started > voidedThrough) polls.value = answer
    } catch (error) {
      console.warn('Umfragen nicht geladen:', error)
    }
  }

  function replace(poll) {
    polls.value = polls.value.map((entry) => (entry.key === poll.key ? poll : entry))
  }

  onOutcome(outboxes, (outcome) => {
    if (outcome.kind !== 'poll' || outcome.gameId !== listGame) return
    if (!outcome.ok) {
      // Refused or failed: the poll may have closed or been answered elsewhere meanwhile.
      if (outcome.action === 'answer') load(listGame)
      return
    }
    voidedThrough = Math.max(voidedThrough, outcome.sentAt)
    if (outcome.action === 'answer') {
      replace(outcome.value)
    } else {
      const poll = polls.value.find((entry) => entry.key === outcome.key)
      if (poll) replace({ ...poll, dismissed: true })
    }
  })

  const msSinceLoad = () => Date.now() - lastLoad

  return { polls, load, msSinceLoad }
}
