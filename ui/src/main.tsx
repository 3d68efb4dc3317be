import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './styles/fonts.css';
import './styles/global.css';
import { App, sendStartRequestsNow } from './app/App';
import { FileDialogHost } from './components/FileDialogHost';

const root = document.getElementById('root');
if (root) {
  sendStartRequestsNow();
  createRoot(root).render(
    <StrictMode>
      <App />
      <FileDialogHost />
    </StrictMode>,
  );
}
