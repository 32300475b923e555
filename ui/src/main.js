import './style.css'

// Placeholder until the launcher's interface lands: the logo and the product name.
const app = document.querySelector('#app')
const logo = document.createElement('img')
logo.className = 'logo'
logo.src = '/quorvel.svg'
logo.alt = 'Quorvel'
const name = document.createElement('h1')
name.textContent = 'Quorvel'
app.append(logo, name)
