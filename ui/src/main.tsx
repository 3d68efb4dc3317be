import './app/sendAtStart';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './styles/fonts.css';
import './styles/global.css';
import { App } from './app/App';
import { FileDialogHost } from './components/FileDialogHost';

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <StrictMode>
      <App />
      <FileDialogHost />
    </StrictMode>,
  );
}
