// The sentences for the findings of the diagnosis and the labour-law checks, one per kind and, where
// several of a kind read better together, one more under the kind followed by "_many".

export interface FindingParams {
  times: number;
  period: string;
  otherStaff: string;
  date: string;
  staff: string;
  role: string;
  pattern: string;
  group: string;
  count: number;
  count2: number;
  hours: string;
  hours2: string;
  time: string;
  time2: string;
  months: number;
}

export type FindingFormatter = (p: FindingParams) => string;

export const findingTexts: Record<string, FindingFormatter> = {
  time_staff_short: (p) =>
    `${p.date} ${p.period}：必要な${p.count2}人の配置には、あと${p.count}人必要です。勤務可能時間・役割・休憩・組み合わせを確認してください`,
  time_role_short: (p) =>
    `${p.date} ${p.period}：${p.role}があと${p.count}人必要です（必要${p.count2}人）。同じ時間の兼務は1役割で数えます`,
  staff_pair_conflict: (p) => `${p.date}：${p.staff}さんと${p.otherStaff}さんが、同時勤務を避ける条件に反しています`,
  rest_after_shift: (p) =>
    `${p.date}：${p.staff}さんの勤務が、勤務後に休む期間と重なっています。前後の日の勤務を確認してください`,
  overlapping_shift: (p) => `${p.date}：${p.staff}さんの前後の勤務時間が重なっています`,
  no_candidate_day_role: (p) => `${p.date}は${p.role}が${p.count2}人必要ですが、出られるスタッフが${p.count}人しかいません`,
  no_candidate_day_role_many: (p) => `${p.role}が必要なのに出られるスタッフがいない日が、${p.times}日あります（${p.date}など）`,
  no_candidate_pattern: (p) =>
    `${p.date}の${p.pattern}（${p.role}）は${p.count2}人必要ですが、入れるスタッフが${p.count}人しかいません`,
  no_candidate_pattern_many: (p) =>
    `${p.pattern}の${p.role}に入れるスタッフがいない日が、${p.times}日あります（${p.date}など）`,
  capacity_short: (p) =>
    `ひと月に必要なのべ人数は${p.count2}人ですが、みなさんの希望勤務日数を足すと${p.count}人ぶんです`,
  capacity_excess: (p) =>
    `みなさんの希望勤務日数を足すと${p.count}人ぶんですが、必要なのはのべ${p.count2}人です。希望どおりに入れない方が出ます`,
  role_capacity_short: (p) =>
    `${p.role}はひと月にのべ${p.count2}人必要ですが、${p.role}の方の希望勤務日数を足すと${p.count}人ぶんです`,
  not_started_yet: (p) =>
    `${p.staff}さんは「働きはじめた日」がこの月より先なので、一日も入りません。スタッフの画面で日付をご確認ください`,
  no_weekday: (p) => `${p.staff}さんは「出られる曜日」がひとつも選ばれていないので、一日も入りません`,
  no_day_at_all: (p) => `${p.staff}さんは、この月に出られる日がありません。出られる曜日・休みの希望をご確認ください`,
  no_shift_at_all: (p) =>
    `${p.staff}さんは、この月に一日も入っていません。「必要な人数」にその方の仕事が入っているか、「出られる時間」が勤務の時間に合っているかをご確認ください`,
  no_one_for_role: (p) => `${p.role}ができるスタッフがいません。スタッフの「仕事」に${p.role}を入れてください`,
  short_staff: (p) => `${p.date}は${p.pattern}の${p.role}が${p.count}人足りません`,
  short_staff_many: (p) => `${p.pattern}の${p.role}が足りない日が、${p.times}日あります（${p.date}など）`,
  hard_broken: (p) => `${p.staff}さんは${p.date}に出られないはずですが、勤務が入っています`,
  hard_broken_many: (p) =>
    `${p.staff}さんが出られないはずの日に勤務が入っているところが、${p.times}日あります（${p.date}など）`,
  closed_day_shift: (p) =>
    `${p.date}はお休みの日なので、${p.staff}さんの勤務はシフト表にも人件費にも入りません。勤務を消すか、その日を営業日に戻してください`,
  closed_day_shift_many: (p) =>
    `お休みの日に残っている勤務が、${p.times}日ぶんあります（${p.date}など）。シフト表にも人件費にも入らないので、勤務を消すか、その日を営業日に戻してください`,
  prefer_rest_broken: (p) => `${p.staff}さんの休みの希望（${p.date}）は、入れられませんでした`,
  prefer_rest_broken_many: (p) =>
    `${p.staff}さんの休みの希望を入れられなかった日が、${p.times}日あります（${p.date}など）`,
  long_run: (p) =>
    `${p.staff}さんが${p.date}から${p.count}日続けて出勤になっています（続けて出られるのは${p.count2}日まで）`,
  long_run_many: (p) =>
    `${p.staff}さんが続けて出勤しすぎているところが、${p.times}か所あります（${p.date}から など）`,
  fixed_day_missing: (p) => `${p.staff}さんはいつも入る曜日ですが、${p.date}は入っていません`,
  fixed_day_missing_many: (p) =>
    `${p.staff}さんがいつも入る曜日なのに入っていない日が、${p.times}日あります（${p.date}など）`,
  days_gap: (p) => `${p.staff}さんの勤務が${p.count}日です（希望は${p.count2}日くらい）`,
  hours_gap: (p) => `${p.staff}さんの勤務が${p.count}時間です（希望は${p.count2}時間くらい）`,
  weekend_gap: (p) =>
    `土日の出勤に差があります（いちばん多い${p.staff}さんが${p.count}日、いちばん少ない人が${p.count2}日）`,
  coverage_short: (p) => `${p.date}は、${p.group}の人が${p.count}人足りません`,
  coverage_short_many: (p) => `${p.group}の人が足りない日が、${p.times}日あります（${p.date}など）`,
  coverage_no_candidate: (p) => `${p.date}は${p.group}が${p.count2}人必要ですが、出られる人が${p.count}人しかいません`,
  coverage_no_candidate_many: (p) => `${p.group}に出られる人がいない日が、${p.times}日あります（${p.date}など）`,
  coverage_no_one: (p) => `${p.group}にあたる仕事のスタッフがいません`,
  must_rest_overridden: (p) => `${p.staff}さんの${p.date}は、必ず休みの希望がありましたが、確認のうえ出勤にしています`,
  must_rest_overridden_many: (p) =>
    `${p.staff}さんの必ず休みの希望を、確認のうえ出勤にした日が${p.times}日あります（${p.date}など）`,
  outside_hours: (p) => `${p.staff}さんの${p.date}は、出られる時間の外に勤務が入っています`,
  outside_hours_many: (p) =>
    `${p.staff}さんの出られる時間の外に勤務が入っている日が、${p.times}日あります（${p.date}など）`,
  outside_time_wish: (p) => `${p.staff}さんの${p.date}は、その日の時間の希望の外に勤務が入っています`,
  outside_time_wish_many: (p) =>
    `${p.staff}さんのその日の時間の希望の外に勤務が入っている日が、${p.times}日あります（${p.date}など）`,
  overlap_prev_day: (p) =>
    `${p.staff}さんの${p.date}は、前の日からの勤務が${p.time}まで続いているのに、${p.time2}から勤務が入っています（${p.time2}〜${p.time}が二重になっています）`,
  overlap_prev_day_many: (p) =>
    `${p.staff}さんの、前の日からの勤務と重なっている日が${p.times}日あります（${p.date}など）`,
  legal_daily_over: (p) => `${p.staff}さんの${p.date}は、働く時間が${p.hours}になっています（1日の目安は${p.hours2}）`,
  legal_daily_over_many: (p) =>
    `${p.staff}さんは、1日の目安（${p.hours2}）より長い日が${p.times}日あります（${p.date}など）`,
  legal_weekly_over: (p) =>
    `${p.staff}さんの${p.date}からの1週間は、働く時間が合わせて${p.hours}になっています（1週間の目安は${p.hours2}）`,
  legal_weekly_over_many: (p) =>
    `${p.staff}さんは、1週間の目安（${p.hours2}）を超えている週が${p.times}週あります（${p.date}からの週など）`,
  legal_break_short: (p) =>
    `${p.staff}さんの${p.date}は、休憩が${p.hours}です。この働く時間なら${p.hours2}以上あるか確かめてください`,
  legal_break_short_many: (p) =>
    `${p.staff}さんは、休憩が足りているか確かめたい日が${p.times}日あります（${p.date}など）`,
  legal_no_holiday: (p) =>
    `${p.staff}さんの${p.date}からの1週間は、お休みの日がありません（1週間に${p.count2}日以上）`,
  legal_no_holiday_many: (p) =>
    `${p.staff}さんは、お休みの日がない週が${p.times}週あります（${p.date}からの週など）`,
  legal_no_36: (p) =>
    `${p.staff}さんに${p.hours}の時間外の勤務があります。時間外の勤務についての届出が「まだ」の設定になっています`,
  legal_no_36_many: (p) =>
    `時間外の勤務がある方が${p.times}人います。時間外の勤務についての届出が「まだ」の設定になっています`,
  legal_ot_month_over: (p) => `${p.staff}さんの今月の時間外が${p.hours}です（ひと月の目安は${p.hours2}）`,
  legal_ot_month_near: (p) => `${p.staff}さんの今月の時間外が${p.hours}まで来ています（ひと月の目安は${p.hours2}）`,
  legal_ot_month_60: (p) =>
    `${p.staff}さんの今月の時間外が${p.hours}です。${p.hours2}を超えたぶんは、割増の計算が変わります`,
  legal_total_month_over: (p) =>
    `${p.staff}さんの今月は、時間外とお休みの日の勤務を合わせて${p.hours}です（${p.hours2}より少なくしておく必要があります）`,
  legal_total_month_near: (p) =>
    `${p.staff}さんの今月は、時間外とお休みの日の勤務を合わせて${p.hours}まで来ています（${p.hours2}より少なく）`,
  legal_ot_year_over: (p) => `${p.staff}さんのこの1年の時間外が${p.hours}です（1年の目安は${p.hours2}）`,
  legal_ot_year_near: (p) => `${p.staff}さんのこの1年の時間外が${p.hours}まで来ています（1年の目安は${p.hours2}）`,
  legal_ot_over_count: (p) =>
    `${p.staff}さんは、ひと月の目安を超えた月がこの1年で${p.count}回目です（${p.count2}回まで）`,
  legal_ot_over_count_near: (p) =>
    `${p.staff}さんは、ひと月の目安を超えた月がこの1年で${p.count}回になりました（${p.count2}回まで）`,
  legal_avg_over: (p) =>
    `${p.staff}さんの直近${p.months}か月は、時間外とお休みの日の勤務が、ひと月あたり平均${p.hours}です（平均の目安は${p.hours2}）`,
  legal_avg_near: (p) =>
    `${p.staff}さんの直近${p.months}か月は、時間外とお休みの日の勤務が、ひと月あたり平均${p.hours}まで来ています（平均の目安は${p.hours2}）`,
  legal_minor_night: (p) =>
    `${p.staff}さんの${p.date}は、夜おそい時間帯の勤務が入っています。${p.count2}歳になっていない方なので、働ける時間帯を確かめてください`,
  legal_minor_night_many: (p) =>
    `${p.staff}さんは、夜おそい時間帯の勤務が${p.times}日あります。${p.count2}歳になっていない方なので、働ける時間帯を確かめてください（${p.date}など）`,
  legal_minor_daily_over: (p) =>
    `${p.staff}さんの${p.date}は、1日の目安より長い勤務です。${p.count2}歳になっていない方なので、確かめてください`,
  legal_minor_daily_over_many: (p) =>
    `${p.staff}さんは、1日の目安より長い日が${p.times}日あります。${p.count2}歳になっていない方なので、確かめてください（${p.date}など）`,
  legal_minor_weekly_over: (p) =>
    `${p.staff}さんの${p.date}からの1週間は、働く時間が1週間の目安を超えています。${p.count2}歳になっていない方なので、確かめてください`,
  legal_minor_weekly_over_many: (p) =>
    `${p.staff}さんは、1週間の目安を超えている週が${p.times}週あります。${p.count2}歳になっていない方なので、確かめてください（${p.date}からの週など）`,
  legal_minor_holiday_work: (p) =>
    `${p.staff}さんの${p.date}は、お休みにあたる曜日の勤務です。${p.count2}歳になっていない方なので、確かめてください`,
  legal_minor_holiday_work_many: (p) =>
    `${p.staff}さんは、お休みにあたる曜日の勤務が${p.times}日あります。${p.count2}歳になっていない方なので、確かめてください（${p.date}など）`,
  unknown: () => '気になるところがあります',
};
