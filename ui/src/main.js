import { createApp } from 'vue'
import App from './App.vue'
import { installDragRegions } from './appWindow.js'
import { isInLauncher } from './bridge.js'
import './styles/global.css'

if (isInLauncher()) installDragRegions(document)

createApp(App).mount('#app')
