// The rules editor's own words. They stay beside the editor rather than in the shared table: no
// other screen says them, and the company screens reuse the editor with them.

export const rulesTexts = {
  title: '曜日・時間帯に合わせたシフトの条件',
  hint: '必要な項目だけ設定できます。何も指定していない曜日は、これまでの共通設定を使います。',
  tabs: ['曜日別の営業時間', '時間帯ごとの人数', '人数パターン・日付指定', '同時勤務を避ける', '休憩・勤務後の休み'] as readonly string[],

  hoursHint:
    '午前・午後など、1日に複数の営業時間を登録できます。営業時間外でも開店準備・片付けの勤務を入れられます。休診時間はスタッフの休憩にはなりません。',
  hoursClosed: '休業',
  hoursCalendarHint: '臨時休業・特別営業日は、下のカレンダーで指定します。',

  needsHint:
    '「この時間に何人必要か」を決めると、自動作成で早番・遅番などを組み合わせます。人数は最低人数です。役割の人数は合計の内訳で、同じ時間に一人を二重に数えません。',
  needsSetMark: ' ●',
  needsTick: '曜の人数を時間帯で指定する',
  needsToWorkdays: 'この人数を月〜金にも使う',
  needsFromProfile: '保存した人数パターンからコピー',
  needsSetHint: '登録した時間帯以外には、必要人数を置きません。0人は配置不要です。スタッフの休憩時間は人数に含みません。',
  needsUnsetHint: '下の「必要な人数」で設定した、勤務パターンごとの人数を使います。',

  profilesHint:
    '「通常の診療」「土曜午前」「予防接種の日」など、必要な種類を名前付きで追加できます（100種類まで）。日付に適用すると、その時点の人数が保存されます。元のパターンの変更・使用終了で、適用済みの日は変わりません。',
  profileUnnamed: '新しい人数パターン',
  profileArchivedMark: '（使用終了）',
  profileName: '名前',
  profileDuplicate: '複製',
  profileArchive: 'これからは使わない',
  profileRestore: '使用を再開',
  profileAdd: '＋ 人数パターンを作る',
  dateSection: '日付に人数を指定する',
  dateField: '日付',
  dateSource: '使う人数',
  dateByHand: 'この日だけ手入力',
  dateApply: 'この日に適用',
  dateOrderHint:
    '優先する順番は「カレンダーの休業 → 日付の人数指定 → 曜日別の人数 → 従来の人数」です。休業日を営業にする場合はカレンダーも変更してください。',
  dateOwn: 'この日だけの人数',
  dateRemove: '日付指定を解除して曜日の人数に戻す',

  pairsHint:
    '自動作成では必ず守ります。人数が足りないときも、この条件を破って埋めません。手直しで重なった場合は「気になるところ」で知らせます。',
  pairChoose: 'スタッフを選択',
  pairAnd: 'と',
  pairFirst: '1人目',
  pairSecond: '2人目',
  pairScope: '避け方',
  pairOverlap: '勤務時間が重ならない',
  pairSameDay: '同じ日に出勤しない',
  pairAdd: '組み合わせを追加',
  pairDuplicate: 'その組み合わせは登録済みです',
  pairGoneStaff: '登録済みスタッフ',
  pairJoin: ' ・ ',
  pairRemove: '解除',
  pairsFootHint:
    '日をまたぐ夜勤も、実際に重なる時間で判定します。「同じ日に出勤しない」は、同日の出勤と翌日へまたぐ時間の重複を避けます。',

  patternHint:
    '休憩は勤務パターンの「休憩○分」を使います。開始時刻を指定していない勤務は、勤務の中ほどに置いた休憩時刻を表示しています。時間帯ごとの人数からは休憩中のスタッフを除きます。',
  breakStart: '休憩の開始 ',
  breakFrom: 'から',
  breakMinutes: (minutes: number) => `${minutes}分`,
  breakAuto: '（中ほどに自動設定）',
  breakNone: '休憩なし',
  restAfter: {
    none: '勤務後の休みは指定しない',
    next_day: '勤務開始の翌日は、新たな勤務を入れない',
    after_end: '勤務終了の翌日まで、新たな勤務を入れない',
  } as Record<string, string>,
  breakReset: '休憩開始を自動設定に戻す',
  ruleRemove: 'この追加設定を解除',
  patternExample:
    '例：月曜夜〜火曜朝の夜勤で「勤務開始の翌日」を選ぶと火曜の追加勤務を避け、「勤務終了の翌日まで」を選ぶと水曜も休みにします。夜勤そのものの火曜部分は残ります。前後の月の保存済みシフトにも適用します。',

  save: 'この条件を保存',
  saving: '保存しています…',
  revert: '保存前の状態に戻す',
  unsaved: '変更はまだ保存されていません',
  wholeCount: '必要人数は、小数点を使わずに入れてください',
  saved: '保存しました。自動作成と人数の確認に反映します。',
} as const;
