// Starting the page afresh, behind one object a test can watch: the browser's own `location` is
// not a property a test may replace in every environment.
export const page = {
  reload(): void {
    window.location.reload();
  },
};
