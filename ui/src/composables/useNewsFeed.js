// The game's news list as the game page holds it: the first page on each full load, older
// pages appended on request. `requests` is the page's public-content counter, shared with
// the roadmap and the forum overview, so a new full load or another game drops answers.

import { ref } from 'vue'
import { launcherService } from '../launcherService.js'

export const newsPageSize = 10
const fallback = 'Neuigkeiten konnten nicht geladen werden'

export function useNewsFeed(requests) {
  const entries = ref([])
  const total = ref(0)
  const error = ref(null)
  const loading = ref(false)
  // The first page of the current game has arrived, so the panel can show its list.
  const listed = ref(false)

  function reset() {
    entries.value = []
    total.value = 0
    error.value = null
    listed.value = false
  }

  /** Loads the first page under a check from `requests.start()`. */
  async function loadFirstPage(gameSlug, isCurrent) {
    loading.value = true
    try {
      const answer = await launcherService.getGameNews(gameSlug, 0, newsPageSize)
      if (!isCurrent()) return
      entries.value = answer.entries
      total.value = answer.total
      error.value = null
      listed.value = true
    } catch (failure) {
      if (isCurrent()) error.value = failure?.message || fallback
    } finally {
      if (isCurrent()) loading.value = false
    }
  }

  async function loadMore(gameSlug) {
    const isCurrent = requests.current()
    loading.value = true
    try {
      const answer = await launcherService.getGameNews(
        gameSlug,
        Math.floor(entries.value.length / newsPageSize),
        newsPageSize,
      )
      if (!isCurrent()) return
      entries.value = [...entries.value, ...answer.entries]
      total.value = answer.total
    } catch (failure) {
      if (isCurrent()) error.value = failure?.message || fallback
    } finally {
      if (isCurrent()) loading.value = false
    }
  }

  return { entries, total, error, loading, listed, reset, loadFirstPage, loadMore }
}
