// The page's entry: sends the start's requests as soon as it has run. The components follow in a
// file of their own (app/root.tsx), read beside this one (see vite.config.ts).
import './app/sendAtStart';
import './styles/fonts.css';
import './styles/global.css';
