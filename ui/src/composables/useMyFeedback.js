// The player's own feedback entries across all games, as the library holds them for the
// unread-reply badges and the game page's feedback tab. Reloaded at most every half minute
// unless forced, since focus changes come often; of loads that overlap (a focus reload, then
// a forced one after the player wrote), only the newest start's answer counts.

import { computed, ref } from 'vue'
import { launcherService } from '../launcherService.js'
import { latestRequest } from './latestRequest.js'

const reloadMs = 30000

/** `selectedGame` is the library's open game, whose entries `selectedFeedback` holds. */
export function useMyFeedback(selectedGame) {
  const feedback = ref([])
  const feedbackError = ref(null)
  let lastLoad = 0
  const requests = latestRequest()

  const unreadRepliesByGame = computed(() => {
    const counts = new Map()
    for (const entry of feedback.value) {
      counts.set(entry.gameId, (counts.get(entry.gameId) ?? 0) + (entry.unreadReplies ?? 0))
    }
    return counts
  })
  const unreadReplies = (game) => unreadRepliesByGame.value.get(game.id) ?? 0

  const selectedFeedback = computed(() =>
    selectedGame.value ? feedback.value.filter((entry) => entry.gameId === selectedGame.value.id) : [],
  )

  async function loadFeedback(force = false) {
    const now = Date.now()
    if (!force && now - lastLoad < reloadMs) return
    lastLoad = now
    const isCurrent = requests.start()
    try {
      const answer = await launcherService.listMyFeedback()
      if (!isCurrent()) return
      feedback.value = answer
      feedbackError.value = null
    } catch (error) {
      if (!isCurrent()) return
      console.warn('Fehler beim Laden des Feedbacks:', error)
      feedbackError.value = error?.message || 'Feedback konnte nicht geladen werden'
    }
  }

  return { feedback, feedbackError, unreadReplies, selectedFeedback, loadFeedback }
}
