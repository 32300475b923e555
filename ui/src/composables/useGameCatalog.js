// The library's games with the version each has on the chosen channel, as the library page
// holds them. The channel cannot change while its versions load (the choice is disabled),
// so version lists never overlap.

import { computed, ref } from 'vue'
import { launcherService } from '../launcherService.js'

function withVersion(game, currentVersion, channel) {
  const next = { ...game, activeChannel: channel, currentVersion }
  next.version = game.installedVersion?.versionName ?? currentVersion?.name ?? undefined
  next.hasUpdate = Boolean(
    game.installedVersion && currentVersion && currentVersion.slug !== game.installedVersion.versionSlug,
  )
  return next
}

export function useGameCatalog() {
  const games = ref([])
  const selectedGame = ref(null)
  const loading = ref(true)
  const loadError = ref(null)
  const versionsLoading = ref(false)
  const channels = ref([])
  const selectedChannel = ref('live')
  // The channel list's failure and the version list's are kept apart, so that loading the
  // versions after a failed channel list does not wipe that failure off the page.
  const channelListError = ref(null)
  const versionListError = ref(null)
  const channelError = computed(() => versionListError.value ?? channelListError.value)

  /** Overlays a patch on the game with its id; a key given as undefined clears that field. */
  function patchGame(patch) {
    const index = games.value.findIndex((game) => game.id === patch.id)
    if (index >= 0) {
      const next = { ...games.value[index], ...patch }
      games.value.splice(index, 1, next)
      if (selectedGame.value?.id === patch.id) selectedGame.value = next
    } else if (selectedGame.value?.id === patch.id) {
      selectedGame.value = { ...selectedGame.value, ...patch }
    }
  }

  function applyVersions(versions, channel) {
    const byGame = new Map()
    for (const version of versions) byGame.set(version.gameId, version)
    games.value = games.value.map((game) => withVersion(game, byGame.get(game.id), channel))
    if (selectedGame.value) {
      const fresh = games.value.find((game) => game.id === selectedGame.value.id)
      if (fresh) selectedGame.value = fresh
    }
  }

  async function loadGames() {
    games.value = await launcherService.getGames()
  }

  async function loadChannels() {
    try {
      const answer = await launcherService.getAvailableChannels()
      channels.value = Array.isArray(answer) && answer.length > 0 ? answer : ['live']
      channelListError.value = null
      if (!channels.value.includes(selectedChannel.value)) selectedChannel.value = channels.value[0]
    } catch (error) {
      console.error('Fehler beim Laden der Channels:', error)
      channelListError.value = error?.message || 'Channel konnten nicht geladen werden'
      if (channels.value.length === 0) channels.value = ['live']
    }
  }

  async function loadVersions(channel) {
    if (games.value.length === 0) return
    versionsLoading.value = true
    versionListError.value = null
    try {
      applyVersions(await launcherService.getGameVersions(channel), channel)
    } catch (error) {
      console.error('Fehler beim Laden der Spielversionen:', error)
      versionListError.value = error?.message || 'Spielversionen konnten nicht geladen werden'
      applyVersions([], channel)
    } finally {
      versionsLoading.value = false
    }
  }

  return {
    games,
    selectedGame,
    loading,
    loadError,
    versionsLoading,
    channels,
    selectedChannel,
    channelError,
    patchGame,
    loadGames,
    loadChannels,
    loadVersions,
  }
}
