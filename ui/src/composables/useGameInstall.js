// Installing a game's version from the library: one download at a time, its progress
// patched onto the game at most once per frame, its outcome left on the game.

import { computed } from 'vue'
import { formatBytes } from '../helpers.js'
import { launcherService } from '../launcherService.js'
import { coalesceByFrame } from '../components/library.js'

/** `games` is the library's list, `patchGame` overlays a patch on the game with its id. */
export function useGameInstall(games, patchGame) {
  const downloadActive = computed(() => games.value.some((game) => game.isDownloading))

  async function startInstall(gameId) {
    if (downloadActive.value) return
    const game = games.value.find((entry) => entry.id === gameId)
    if (!game) return
    const version = game.currentVersion
    if (!version) {
      patchGame({ id: gameId, installError: 'Keine Version für den ausgewählten Channel gefunden' })
      return
    }
    patchGame({ id: gameId, isDownloading: true, downloadProgress: 0, downloadedBytes: 0, installError: undefined })
    // Progress can arrive far faster than the screen draws: keep only the newest per frame.
    const progress = coalesceByFrame((update) =>
      patchGame({
        id: gameId,
        downloadProgress: update.percentage,
        downloadedBytes: update.downloadedBytes,
        totalSizeBytes: update.totalBytes,
        size: formatBytes(update.totalBytes),
      }),
    )
    try {
      await launcherService.installGame(gameId, version, progress.push)
      progress.flush()
      patchGame({
        id: gameId,
        isInstalled: true,
        hasUpdate: false,
        downloadProgress: 100,
        version: version.name,
        installedVersion: { gameId, versionSlug: version.slug, versionName: version.name },
      })
    } catch (error) {
      progress.flush()
      console.error('Download fehlgeschlagen:', error)
      patchGame({ id: gameId, installError: error?.message || 'Download fehlgeschlagen' })
    } finally {
      patchGame({ id: gameId, isDownloading: false, downloadedBytes: undefined })
    }
  }

  return { downloadActive, startInstall }
}
