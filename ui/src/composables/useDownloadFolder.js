// The folder games install into, shown and chosen on the settings page. Only the launcher
// has one; in a plain browser the page says so instead.

import { ref } from 'vue'
import { chooseFolder } from '../appWindow.js'
import { launcherService } from '../launcherService.js'

export function useDownloadFolder(inShell) {
  const downloadFolder = ref('')
  const savingFolder = ref(false)
  const folderError = ref(null)

  async function loadDownloadDirectory() {
    if (!inShell) {
      downloadFolder.value = 'Im Browser nicht verfügbar'
      return
    }
    try {
      downloadFolder.value = await launcherService.getDownloadDirectory()
    } catch (error) {
      console.error('Fehler beim Laden des Download-Verzeichnisses:', error)
      folderError.value = error?.message || 'Fehler beim Laden des Download-Verzeichnisses'
    }
  }

  async function chooseDownloadDirectory() {
    if (!inShell) return
    folderError.value = null
    savingFolder.value = true
    try {
      const path = await chooseFolder(downloadFolder.value)
      if (path !== null) {
        await launcherService.setDownloadDirectory(path)
        downloadFolder.value = path
      }
    } catch (error) {
      console.error('Fehler beim Setzen des Download-Verzeichnisses:', error)
      folderError.value = error?.message || 'Fehler beim Setzen des Download-Verzeichnisses'
    } finally {
      savingFolder.value = false
    }
  }

  return { downloadFolder, savingFolder, folderError, loadDownloadDirectory, chooseDownloadDirectory }
}
