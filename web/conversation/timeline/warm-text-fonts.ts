// The first message with emoji, code or bold text makes the engine find and load those faces
// in the middle of a scroll step. One hidden sample of each, laid out while the page is idle,
// moves that work out of the scroll; the faces stay loaded after the sample goes.
let warmed = false;

const SAMPLE_HTML =
  '<b>Ab</b> <i>Ab</i> <b><i>Ab</i></b> <code>Ab</code> <s>Ab</s> 👍❤️😂🔥🎉 ' +
  '<span class="message-bubble-emoji"><span class="message-rich-body">😀</span></span>';

export function warmTextFontsWhenIdle(): void {
  if (warmed || typeof requestIdleCallback !== 'function') return;
  warmed = true;
  requestIdleCallback(
    () => {
      const sample = document.createElement('div');
      sample.className = 'message-rich-body';
      sample.setAttribute('aria-hidden', 'true');
      sample.style.cssText =
        'position:fixed;top:0;left:0;visibility:hidden;pointer-events:none;white-space:nowrap';
      // Fixed text of our own: nothing from outside reaches this markup.
      sample.innerHTML = SAMPLE_HTML;
      document.body.append(sample);
      requestAnimationFrame(() => {
        requestAnimationFrame(() => {
          sample.remove();
        });
      });
    },
    { timeout: 2_000 },
  );
}
