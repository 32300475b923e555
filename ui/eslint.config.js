// Lint of the web UI: ESLint's recommended rules for JavaScript and eslint-plugin-vue's
// recommended rules for the components. `npm test` runs it before the tests.
import js from '@eslint/js'
import pluginVue from 'eslint-plugin-vue'
import globals from 'globals'

export default [
  { ignores: ['dist/', 'test-results/'] },
  js.configs.recommended,
  ...pluginVue.configs['flat/recommended'],
  {
    languageOptions: { ecmaVersion: 'latest', sourceType: 'module', globals: globals.browser },
    // How a template wraps and indents is the formatter's business, not lint's: the templates
    // keep their current layout (attributes wrapped at 120 columns, short elements on one line).
    rules: {
      'vue/max-attributes-per-line': 'off',
      'vue/singleline-html-element-content-newline': 'off',
      'vue/multiline-html-element-content-newline': 'off',
      'vue/html-self-closing': 'off',
      'vue/html-indent': 'off',
      'vue/html-closing-bracket-newline': 'off',
    },
  },
  // The one component that sets HTML: renderMarkdown's output has passed DOMPurify.
  { files: ['src/components/MarkdownText.vue'], rules: { 'vue/no-v-html': 'off' } },
  // The browser tests and the build's own config run under Node.
  {
    files: ['tests/browser/**', 'tests/support/**', 'vite.config.js', 'eslint.config.js'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
]
