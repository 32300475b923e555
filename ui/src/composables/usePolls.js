// The game's polls as the game page holds them: the newest load wins, a failed load keeps
// the list, and a changed poll replaces the one with its key.

import { ref } from 'vue'
import { launcherService } from '../launcherService.js'
import { latestRequest } from './latestRequest.js'

export function usePolls() {
  const polls = ref([])
  const requests = latestRequest()
  let lastLoad = 0

  async function load(gameId) {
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

  const msSinceLoad = () => Date.now() - lastLoad

  return { polls, load, replace, msSinceLoad }
}
