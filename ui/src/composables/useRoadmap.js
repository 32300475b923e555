// The game's roadmap as the game page holds it, loaded with the news under the page's
// public-content counter.

import { ref } from 'vue'
import { launcherService } from '../launcherService.js'

export function useRoadmap() {
  const roadmap = ref(null)
  const error = ref(null)
  const loading = ref(false)

  function reset() {
    roadmap.value = null
    error.value = null
  }

  async function load(gameSlug, isCurrent) {
    loading.value = true
    try {
      const answer = await launcherService.getRoadmap(gameSlug)
      if (!isCurrent()) return
      roadmap.value = answer
      error.value = null
    } catch (failure) {
      if (isCurrent()) error.value = failure?.message || 'Roadmap konnte nicht geladen werden'
    } finally {
      if (isCurrent()) loading.value = false
    }
  }

  return { roadmap, error, loading, reset, load }
}
