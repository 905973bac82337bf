import { Toaster } from 'sonner';
import { useResolvedTheme } from '../../kit/color-mode-store';

/** Toasts at the top stay below the title bar, clear of its avatar and window buttons. */
const TOASTS_TOP_PX = 60;

export default function Toasts() {
  const theme = useResolvedTheme();
  return (
    <Toaster richColors position="bottom-right" offset={{ top: TOASTS_TOP_PX }} theme={theme} />
  );
}
