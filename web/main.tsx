import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './styles/index.css';

const container = document.getElementById('root');
if (!container) {
  throw new Error('The page has no #root element to render into');
}

createRoot(container).render(
  <StrictMode>
    <h1>Tavlo</h1>
  </StrictMode>,
);
